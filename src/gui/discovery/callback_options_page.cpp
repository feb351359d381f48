// The callback page of the options dialog.
#include "gui/discovery/callback_options_page.h"

#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "core/addressbook/option_table.h"
#include "core/addressbook/options_store.h"
#include "core/discovery/callback_filter.h"
#include "core/wire/delimited_text.h"
#include "gui/discovery/callback_filter_dialog.h"
#include "gui/lang/gui_language.h"

namespace qrv::gui {

CallbackOptionsPage::CallbackOptionsPage(GuiLanguage& language, OptionsStore& options,
                                         QWidget* parent)
    : OptionsPage(parent), language_(language), options_(options) {
  // The texts come from the options dialog's language section once the page is added there.
  setObjectName(QStringLiteral("tsCallback"));
  // Default filter editor: the modal filter dialog opened on the white list when true, the black
  // list otherwise; the dialog writes the options itself on OK.
  editFilter = [this](bool whiteList) {
    TfmCallbackPermissions dialog(language_, options_, whiteList, this);
    return dialog.exec() == QDialog::Accepted;
  };
  auto* layout = new QVBoxLayout(this);
  allow_ = new QCheckBox(this);
  allow_->setObjectName(QStringLiteral("cbUseCallback"));
  layout->addWidget(allow_);
  port_ = new QSpinBox(this);
  port_->setObjectName(QStringLiteral("edCallbackPort"));
  port_->setRange(1, 65535);
  auto* portLabel = new QLabel(this);
  portLabel->setObjectName(QStringLiteral("lbCallbackPort"));
  auto* form = new QFormLayout;
  form->addRow(portLabel, port_);
  layout->addLayout(form);
  allowEveryone_ = new QRadioButton(this);
  allowEveryone_->setObjectName(QStringLiteral("rbAllowEveryone"));
  denyEveryone_ = new QRadioButton(this);
  denyEveryone_->setObjectName(QStringLiteral("rbDenyEveryone"));
  layout->addWidget(allowEveryone_);
  layout->addWidget(denyEveryone_);
  list_ = new QListWidget(this);
  list_->setObjectName(QStringLiteral("lbFilter"));
  layout->addWidget(list_);
  edit_ = new QPushButton(this);
  edit_->setObjectName(QStringLiteral("btnEditFilter"));
  layout->addWidget(edit_);
  // Toggling either exclusive radio button also toggles allowEveryone_, so this one connection
  // keeps the preview on the matching list.
  connect(allowEveryone_, &QRadioButton::toggled, this, &CallbackOptionsPage::ShowList);
  connect(edit_, &QPushButton::clicked, this, [this] {
    // Deny everyone means only the white list admits servers, so it selects the white list tab.
    if (editFilter(denyEveryone_->isChecked())) {
      // The lists are already stored; the flag only makes Store report a change, and filterStored
      // lets the running listener take them at once.
      listsEdited_ = true;
      ShowList();
      if (filterStored) filterStored();
    }
  });
}

void CallbackOptionsPage::Load(const OptionsStore& options) {
  // The loaded values are kept as the baseline Store compares against.
  loadedAllow_ = options.ReadBool(kOptUseCallback);
  loadedPort_ = options.ReadInt(kOptCallbackPort);
  loadedType_ = options.ReadInt(kOptCallbackPermissionsType);
  allow_->setChecked(loadedAllow_);
  port_->setValue(loadedPort_);
  (loadedType_ == static_cast<int>(CallbackPermissions::kWhiteList) ? denyEveryone_
                                                                    : allowEveryone_)
      ->setChecked(true);
  // A fresh Load forgets filter edits from an earlier session of the page.
  listsEdited_ = false;
  ShowList();
}

void CallbackOptionsPage::ShowList() {
  list_->clear();
  // Reads options_, the constructor's store, not Load's argument, so the preview shows what the
  // filter dialog last saved.
  const Option option = denyEveryone_->isChecked() ? kOptCallbackWhiteList : kOptCallbackBlackList;
  for (const std::string& entry : FromCommaText(options_.ReadText(option)))
    list_->addItem(QString::fromStdString(CallbackFilterEntry::Parse(entry).DisplayText()));
}

bool CallbackOptionsPage::Store(OptionsStore& options) {
  // White list when denying everyone, black list otherwise; Load maps back treating any type other
  // than the white list as the black list.
  const int type = static_cast<int>(denyEveryone_->isChecked() ? CallbackPermissions::kWhiteList
                                                               : CallbackPermissions::kBlackList);
  // Computed before writing so it compares with what Load showed. Example: Load saw port 5000 and
  // the operator typed 5001, so Store returns true and the caller restarts the listener.
  const bool changed = allow_->isChecked() != loadedAllow_ || port_->value() != loadedPort_ ||
                       type != loadedType_ || listsEdited_;
  // All three values are written even when unchanged; the lists are left to the filter dialog.
  options.WriteOption(kOptUseCallback, OptionValue(allow_->isChecked()));
  options.WriteOption(kOptCallbackPort, OptionValue(port_->value()));
  options.WriteOption(kOptCallbackPermissionsType, OptionValue(type));
  // The written values become the new baseline, so a second Store without edits returns false.
  loadedAllow_ = allow_->isChecked();
  loadedPort_ = port_->value();
  loadedType_ = type;
  listsEdited_ = false;
  return changed;
}

}  // namespace qrv::gui
