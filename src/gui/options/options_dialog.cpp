// The options dialog: loading its pages from the options store, the hot-key check and storing.
#include "gui/options/options_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QTabBar>
#include <QVBoxLayout>
#include <algorithm>

#include "core/addressbook/options_store.h"
#include "gui/lang/gui_language.h"
#include "gui/options/hotkey_check.h"
#include "gui/options/options_page.h"

namespace qrv::gui {
namespace {

// The search runs at most this many probe threads; more only queue up in the system.
constexpr int kMaxSearchThreads = 256;
// Seconds before the hint window shows; a minute is already far longer than a hover.
constexpr int kMaxHintDelay = 60;
// The values of option 23: never, daily, weekly, monthly.
constexpr int kUpdateKindCount = 4;

// Each control gets its object name here, so the language section can reach it by path.
QCheckBox* NewCheck(QWidget* parent, const char* name) {
  auto* box = new QCheckBox(parent);
  box->setObjectName(QString::fromLatin1(name));
  return box;
}

// The range is set before any value, so Load's values are clamped to it, and a stored value
// outside it is shown and later stored at the nearest limit.
QSpinBox* NewSpin(QWidget* parent, const char* name, int minimum, int maximum) {
  auto* spin = new QSpinBox(parent);
  spin->setObjectName(QString::fromLatin1(name));
  spin->setRange(minimum, maximum);
  return spin;
}

QLabel* NewLabel(QWidget* parent, const char* name) {
  auto* label = new QLabel(parent);
  label->setObjectName(QString::fromLatin1(name));
  return label;
}

}  // namespace

// Pages are built first, then Load fills them from the options, then AcceptLanguage sets the texts
// and the width. The section is found by class name; the object name set here is what error texts
// show as the window.
TfmOptions::TfmOptions(GuiLanguage& language, OptionsStore& options, QWidget* parent)
    : QDialog(parent), language_(language), options_(options) {
  // The title, the tabs' titles and the controls' texts come from the language section.
  setObjectName(QStringLiteral("TfmOptions"));
  pages_ = new QTabWidget(this);
  pages_->setObjectName(QStringLiteral("pcOptions"));
  pages_->addTab(MakeGeneralPage(), QString());
  pages_->addTab(MakeScreenPage(), QString());
  // Kept so that accept can bring the hot-key page to the front when two keys clash.
  hotkeyPage_ = MakeHotkeyPage();
  pages_->addTab(hotkeyPage_, QString());
  pages_->addTab(MakeSearchPage(), QString());

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->setObjectName(QStringLiteral("bbButtons"));
  buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("btnOK"));
  buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("btnCancel"));
  connect(buttons, &QDialogButtonBox::accepted, this, &TfmOptions::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &TfmOptions::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(pages_);
  layout->addWidget(buttons);

  Load();
  AcceptLanguage();
}

QWidget* TfmOptions::MakeGeneralPage() {
  auto* page = new QWidget(this);
  page->setObjectName(QStringLiteral("tsGeneral"));
  auto* form = new QFormLayout(page);

  cbRefreshThumbnails_ = NewCheck(page, "cbRefreshThumbnails");
  seThumbnailInterval_ =
      NewSpin(page, "seThumbnailInterval", kMinThumbnailInterval, kMaxThumbnailInterval);
  // The interval can be edited only while refreshing is on. Load also sets the enabled state
  // directly, because setChecked emits toggled only when the state changes.
  connect(cbRefreshThumbnails_, &QCheckBox::toggled, seThumbnailInterval_, &QWidget::setEnabled);
  form->addRow(cbRefreshThumbnails_, seThumbnailInterval_);

  cbUseHintWindow_ = NewCheck(page, "cbUseHintWindow");
  form->addRow(cbUseHintWindow_);
  seHintDelay_ = NewSpin(page, "seHintDelay", 0, kMaxHintDelay);
  form->addRow(NewLabel(page, "lbHintDelay"), seHintDelay_);

  cbUseTray_ = NewCheck(page, "cbUseTray");
  form->addRow(cbUseTray_);
  cbTrayMenuInvert_ = NewCheck(page, "cbTrayMenuInvert");
  form->addRow(cbTrayMenuInvert_);
  cbGroupView_ = NewCheck(page, "cbGroupView");
  form->addRow(cbGroupView_);

  cbUpdateKind_ = new QComboBox(page);
  cbUpdateKind_->setObjectName(QStringLiteral("cbUpdateKind"));
  // One item per value of option 23 (never, daily, weekly, monthly); their texts are the
  // section's cbUpdateKind.items.
  for (int kind = 0; kind < kUpdateKindCount; ++kind)
    cbUpdateKind_->addItem(QString());
  form->addRow(NewLabel(page, "lbUpdateKind"), cbUpdateKind_);
  edUpdateAddress_ = new QLineEdit(page);
  edUpdateAddress_->setObjectName(QStringLiteral("edUpdateAddress"));
  edUpdateAddress_->setPlaceholderText(QStringLiteral("https://"));
  form->addRow(NewLabel(page, "lbUpdateAddress"), edUpdateAddress_);
  return page;
}

QWidget* TfmOptions::MakeScreenPage() {
  auto* page = new QWidget(this);
  page->setObjectName(QStringLiteral("tsScreen"));
  auto* layout = new QVBoxLayout(page);
  cbShowToolbar_ = NewCheck(page, "cbShowToolbar");
  cbPinToolbar_ = NewCheck(page, "cbPinToolbar");
  layout->addWidget(cbShowToolbar_);
  layout->addWidget(cbPinToolbar_);
  layout->addStretch();
  return page;
}

QWidget* TfmOptions::MakeHotkeyPage() {
  auto* page = new QWidget(this);
  page->setObjectName(QStringLiteral("tsHotkeys"));
  auto* form = new QFormLayout(page);
  // Each edit "hkX" has its label "lbX".
  static constexpr const char* kNames[kHotkeyCount] = {"hkSendCAD", "hkChangeMode", "hkShowOptions",
                                                       "hkPause", "hkWindowMenu"};
  // kNames[i] + 2 skips "hk", so "hkPause" gets the label "lbPause". The edits follow the order of
  // kHotkeyOptions, which Load and Store index in step.
  for (std::size_t i = 0; i < hotkeys_.size(); ++i) {
    hotkeys_[i] = new QKeySequenceEdit(page);
    hotkeys_[i]->setObjectName(QString::fromLatin1(kNames[i]));
    form->addRow(NewLabel(page, (std::string("lb") + (kNames[i] + 2)).c_str()), hotkeys_[i]);
  }
  return page;
}

QWidget* TfmOptions::MakeSearchPage() {
  auto* page = new QWidget(this);
  page->setObjectName(QStringLiteral("tsSearch"));
  auto* form = new QFormLayout(page);
  seSearchThreads_ = NewSpin(page, "seSearchThreads", 1, kMaxSearchThreads);
  form->addRow(NewLabel(page, "lbSearchThreads"), seSearchThreads_);
  return page;
}

// The page is reparented, filled from the options and added with an empty title. Then the whole
// section is applied again, so the new page's texts and the tab widths are set. Added pages take
// part in accept's validation and in Store.
void TfmOptions::AddPage(OptionsPage* page) {
  page->setParent(this);
  page->Load(options_);
  pages_->addTab(page, QString());
  addedPages_.push_back(page);
  AcceptLanguage();
}

// Tab titles change with the language, so the width is refitted after every apply.
void TfmOptions::AcceptLanguage() {
  language_.Apply(this);
  FitTabs();
}

// Fitted again before showing, so the dialog never opens narrower than its tab strip.
void TfmOptions::showEvent(QShowEvent* event) {
  FitTabs();
  QDialog::showEvent(event);
}

// needed is the tab bar's width, plus the frame on both sides, the layout's left and right margins
// and 8 pixels. For example, tabs 400, frame 1 and margins 11 and 11 give 432. The dialog is
// widened only when it is narrower, and its height is kept.
void TfmOptions::FitTabs() {
  const int tabs = pages_->tabBar()->sizeHint().width();  // all tabs side by side
  // The strip, the frame around the pages and the dialog's margins.
  const QMargins margins = layout() != nullptr ? layout()->contentsMargins() : QMargins();
  const int needed = tabs + 2 * pages_->style()->pixelMetric(QStyle::PM_DefaultFrameWidth) +
                     margins.left() + margins.right() + 8;
  setMinimumWidth(std::max(needed, pages_->minimumSizeHint().width()));
  if (width() < minimumWidth()) resize(minimumWidth(), height());
}

// A stored interval of 0 or less means no refresh. The box is left unchecked, and the spin shows
// 60, disabled.
void TfmOptions::Load() {
  const OptionsStore& o = options_;
  const int interval = o.ReadInt(kOptAvatarUpdateInterval);
  cbRefreshThumbnails_->setChecked(interval > 0);
  seThumbnailInterval_->setValue(interval > 0 ? interval : 60);
  seThumbnailInterval_->setEnabled(interval > 0);
  cbUseHintWindow_->setChecked(o.ReadBool(kOptUseHintWindow));
  seHintDelay_->setValue(o.ReadInt(kOptHintWindowShowInterval));
  cbUseTray_->setChecked(o.ReadBool(kOptUseTray));
  cbTrayMenuInvert_->setChecked(o.ReadBool(kOptTrayMenuInvert));
  cbGroupView_->setChecked(o.ReadBool(kOptGroupView));
  // An update kind outside 0..3 selects the nearest item instead of leaving the combo without a
  // selection.
  cbUpdateKind_->setCurrentIndex(std::clamp(o.ReadInt(kOptUpdateKind), 0, kUpdateKindCount - 1));
  edUpdateAddress_->setText(QString::fromStdString(o.ReadText(kOptUpdateAddress)));
  for (std::size_t i = 0; i < hotkeys_.size(); ++i) {
    hotkeys_[i]->setKeySequence(QKeySequence::fromString(
        QString::fromStdString(o.ReadText(kHotkeyOptions[i])), QKeySequence::PortableText));
  }
  cbShowToolbar_->setChecked(o.ReadBool(kOptShowRemoteScreenToolbar));
  cbPinToolbar_->setChecked(o.ReadBool(kOptRenderPinToolbar));
  seSearchThreads_->setValue(o.ReadInt(kOptSearchThreadCount));
}

// A clashing hot key shows the hot-key page and a warning and keeps the dialog open. Next, each
// added page validates in turn, and the first that fails is shown. Options are written and the
// dialog closes only when every check passes.
void TfmOptions::accept() {
  std::array<QKeySequence, kHotkeyCount> keys;
  for (std::size_t i = 0; i < keys.size(); ++i)
    keys[i] = hotkeys_[i]->keySequence();
  if (FindDuplicateHotkey(keys)) {
    pages_->setCurrentWidget(hotkeyPage_);
    QMessageBox::warning(this, windowTitle(), language_.Text("fm_options_hotkey_exists"));
    return;
  }
  for (OptionsPage* page : addedPages_) {
    if (!page->Validate()) {
      pages_->setCurrentWidget(page);
      return;
    }
  }
  Store();
  QDialog::accept();
}

// changes_ is reset on each call. Every flag compares the control with the stored value before it
// is overwritten, so each read must stay ahead of its write. Options written without a comparison
// never set a flag. An added page marks a change through Store's return value.
void TfmOptions::Store() {
  OptionsStore& o = options_;
  changes_ = OptionsChanges();

  for (std::size_t i = 0; i < hotkeys_.size(); ++i) {
    const std::string text = HotkeyText(hotkeys_[i]->keySequence()).toStdString();
    if (text != o.ReadText(kHotkeyOptions[i])) changes_.hotkeys = true;
    o.WriteOption(kHotkeyOptions[i], OptionValue(text));
  }

  // An unchecked box stores 0, the value Load reads as no refresh.
  const int interval = cbRefreshThumbnails_->isChecked() ? seThumbnailInterval_->value() : 0;
  changes_.thumbnails = interval != o.ReadInt(kOptAvatarUpdateInterval);
  o.WriteOption(kOptAvatarUpdateInterval, OptionValue(interval));
  o.WriteOption(kOptUpdateKind, OptionValue(cbUpdateKind_->currentIndex()));
  o.WriteOption(kOptUpdateAddress, OptionValue(edUpdateAddress_->text().trimmed().toStdString()));
  o.WriteOption(kOptUseHintWindow, OptionValue(cbUseHintWindow_->isChecked()));
  o.WriteOption(kOptHintWindowShowInterval, OptionValue(seHintDelay_->value()));
  o.WriteOption(kOptSearchThreadCount, OptionValue(seSearchThreads_->value()));
  o.WriteOption(kOptShowRemoteScreenToolbar, OptionValue(cbShowToolbar_->isChecked()));
  o.WriteOption(kOptRenderPinToolbar, OptionValue(cbPinToolbar_->isChecked()));

  changes_.tray = cbUseTray_->isChecked() != o.ReadBool(kOptUseTray);
  o.WriteOption(kOptUseTray, OptionValue(cbUseTray_->isChecked()));
  o.WriteOption(kOptTrayMenuInvert, OptionValue(cbTrayMenuInvert_->isChecked()));
  changes_.grouping = cbGroupView_->isChecked() != o.ReadBool(kOptGroupView);
  o.WriteOption(kOptGroupView, OptionValue(cbGroupView_->isChecked()));

  for (OptionsPage* page : addedPages_) {
    if (page->Store(o)) changes_.addedPages = true;
  }
}

}  // namespace qrv::gui
