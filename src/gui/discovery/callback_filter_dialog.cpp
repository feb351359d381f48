// The filter dialog of the callback listener.
#include "gui/discovery/callback_filter_dialog.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>

#include "core/addressbook/option_table.h"
#include "core/addressbook/options_store.h"
#include "core/discovery/callback_filter.h"
#include "core/wire/delimited_text.h"
#include "gui/discovery/callback_range_dialog.h"
#include "gui/lang/gui_language.h"

namespace qrv::gui {
namespace {

// Each item keeps the stored entry text under this role and shows only its parsed display form, so
// saving writes back what was stored, not what is shown.
constexpr int kEntryRole = Qt::UserRole;

// Builds one list from a comma-separated option in stored order: each item holds the raw entry
// under kEntryRole and shows CallbackFilterEntry::Parse(entry).DisplayText().
QListWidget* MakeList(const OptionsStore& options, Option option, const QString& name,
                      QWidget* parent) {
  auto* list = new QListWidget(parent);
  list->setObjectName(name);
  for (const std::string& entry : FromCommaText(options.ReadText(option))) {
    auto* item = new QListWidgetItem(list);
    item->setData(kEntryRole, QString::fromStdString(entry));
    item->setText(QString::fromStdString(CallbackFilterEntry::Parse(entry).DisplayText()));
  }
  return list;
}

// Joins raw entries back into one comma-separated text, the reverse of MakeList's FromCommaText.
std::string CommaText(const QStringList& entries) {
  std::vector<std::string> items;
  for (const QString& entry : entries)
    items.push_back(entry.toStdString());
  return ToCommaText(items);
}

}  // namespace

TfmCallbackPermissions::TfmCallbackPermissions(GuiLanguage& language, OptionsStore& options,
                                               bool whiteList, QWidget* parent)
    : QDialog(parent), language_(language), options_(options) {
  // The title and the controls' texts come from the language section.
  setObjectName(QStringLiteral("fmCallbackPermissions"));
  // Default editor: a modal range dialog seeded with the entry, which is empty for a new one;
  // Cancel yields nullopt and OK yields the dialog's composed entry.
  editEntry = [this](const QString& entry) -> std::optional<QString> {
    TfmCallbackIPRange range(language_, entry, this);
    if (range.exec() != QDialog::Accepted) return std::nullopt;
    return range.Entry();
  };
  auto* layout = new QVBoxLayout(this);
  auto* tools = new QToolBar(this);
  tools->setObjectName(QStringLiteral("tbEntries"));
  QAction* add = tools->addAction(QString());
  add->setObjectName(QStringLiteral("actAdd"));
  QAction* edit = tools->addAction(QString());
  edit->setObjectName(QStringLiteral("actEdit"));
  QAction* remove = tools->addAction(QString());
  remove->setObjectName(QStringLiteral("actDelete"));
  layout->addWidget(tools);
  tabs_ = new QTabWidget(this);
  tabs_->setObjectName(QStringLiteral("pcLists"));
  // Both lists are read from the options only here, so edits live in the widgets until accept
  // writes them back; Cancel leaves the options untouched.
  black_ = MakeList(options_, kOptCallbackBlackList, QStringLiteral("lbBlackList"), tabs_);
  white_ = MakeList(options_, kOptCallbackWhiteList, QStringLiteral("lbWhiteList"), tabs_);
  // Index 0 must be the black list and index 1 the white list, since both the whiteList argument
  // and CurrentList depend on that order.
  tabs_->addTab(black_, QString());
  tabs_->addTab(white_, QString());
  tabs_->setCurrentIndex(whiteList ? 1 : 0);
  layout->addWidget(tabs_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("btnOK"));
  buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("btnCancel"));
  layout->addWidget(buttons);
  connect(add, &QAction::triggered, this, &TfmCallbackPermissions::AddEntry);
  connect(edit, &QAction::triggered, this, &TfmCallbackPermissions::EditEntry);
  connect(remove, &QAction::triggered, this, &TfmCallbackPermissions::DeleteEntry);
  connect(buttons, &QDialogButtonBox::accepted, this, &TfmCallbackPermissions::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // Applied last so the language section finds every named child already created.
  AcceptLanguage();
}

void TfmCallbackPermissions::AcceptLanguage() {
  language_.Apply(this);
}

// Add, Edit and Delete act on the visible tab's list: index 1 means the white list, anything else
// the black list.
QListWidget* TfmCallbackPermissions::CurrentList() const {
  return tabs_->currentIndex() == 1 ? white_ : black_;
}

// Keeps an item's raw entry and its display text in step.
void TfmCallbackPermissions::SetItem(QListWidgetItem* item, const QString& entry) {
  item->setData(kEntryRole, entry);
  item->setText(
      QString::fromStdString(CallbackFilterEntry::Parse(entry.toStdString()).DisplayText()));
}

QStringList TfmCallbackPermissions::Entries(const QListWidget* list) {
  QStringList entries;
  for (int row = 0; row < list->count(); ++row)
    entries << list->item(row)->data(kEntryRole).toString();
  return entries;
}

void TfmCallbackPermissions::AddEntry() {
  // A new entry goes to the visible tab's list and becomes its current item; nothing checks for
  // duplicates.
  const std::optional<QString> entry = editEntry(QString());
  if (!entry) return;
  QListWidget* list = CurrentList();
  auto* item = new QListWidgetItem(list);
  SetItem(item, *entry);
  list->setCurrentItem(item);
}

void TfmCallbackPermissions::EditEntry() {
  QListWidgetItem* item = CurrentList()->currentItem();
  // With no current item there is nothing to edit, and a cancelled edit leaves the item as it was.
  if (item == nullptr) return;
  const std::optional<QString> entry = editEntry(item->data(kEntryRole).toString());
  if (entry) SetItem(item, *entry);
}

void TfmCallbackPermissions::DeleteEntry() {
  QListWidget* list = CurrentList();
  const int row = list->currentRow();
  if (row < 0) return;
  // takeItem only detaches the item, hence the delete. Example: deleting row 2 of 3 rows leaves 2
  // and selects row min(2, 1) = 1.
  delete list->takeItem(row);
  // The selection stays on the line that took the deleted one's place.
  if (list->count() > 0) list->setCurrentRow(std::min(row, list->count() - 1));
}

void TfmCallbackPermissions::accept() {
  // Both lists are written on OK whichever tab is shown; the permission type is stored by the
  // options page, not here.
  options_.WriteOption(kOptCallbackWhiteList, OptionValue(CommaText(Entries(white_))));
  options_.WriteOption(kOptCallbackBlackList, OptionValue(CommaText(Entries(black_))));
  QDialog::accept();
}

}  // namespace qrv::gui
