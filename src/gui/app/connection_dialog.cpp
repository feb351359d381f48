// The connection dialog: building its pages, and moving values between them and the record
// or the options.
#include "gui/app/connection_dialog.h"

#include <QCollator>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>

#include "core/addressbook/options_store.h"
#include "gui/lang/gui_language.h"

namespace qrv::gui {
namespace {

// The default port of a server, which the reset button restores.
constexpr int kDefaultServerPort = 5650;
// How long the hint of an empty caption stays.
constexpr int kHintMilliseconds = 3000;
// The colour depths offered, in bits, in the order of the list.
constexpr int kColorBits[] = {24, 16, 15, 8, 4, 1};

// Gives the widget an object name and returns it, so each widget is created, named and stored in
// one expression.
template <typename T>
T* Named(T* widget, const char* name) {
  widget->setObjectName(QString::fromLatin1(name));
  return widget;
}

// A check box with Latin-1 text and an object name.
QCheckBox* Check(const char* name, const char* text, QWidget* parent) {
  return Named(new QCheckBox(QString::fromLatin1(text), parent), name);
}

// A label with Latin-1 text and an object name.
QLabel* Label(const char* name, const char* text, QWidget* parent) {
  return Named(new QLabel(QString::fromLatin1(text), parent), name);
}

// The pixel-format ordinal of a depth in bits, and back (the record keeps the ordinal).
int BitsOfColorDepth(int ordinal) {
  // The ordinal 6 gives 24 and 2 gives 4. The ordinals 0 and 4, and any number outside 1 to 6,
  // give 15.
  switch (ordinal) {
    case 1:
      return 1;
    case 2:
      return 4;
    case 3:
      return 8;
    case 5:
      return 16;
    case 6:
      return 24;
    default:
      return 15;
  }
}

}  // namespace

// Only QFormLayout rows get buddies, and a row without a label item or without a field widget is
// skipped. The port's label sits in a box layout, so Build sets its buddy by hand afterwards.
void SetBuddies(QWidget* dialog) {
  // The labels' access keys ("&Name:") lead to their fields.
  for (QFormLayout* form : dialog->findChildren<QFormLayout*>()) {
    for (int row = 0; row < form->rowCount(); ++row) {
      QLayoutItem* label = form->itemAt(row, QFormLayout::LabelRole);
      QLayoutItem* field = form->itemAt(row, QFormLayout::FieldRole);
      if (label == nullptr || field == nullptr) continue;
      if (auto* text = qobject_cast<QLabel*>(label->widget()); text && field->widget())
        text->setBuddy(field->widget());
    }
  }
}

// Editing one entry. The order matters: AcceptLanguage chooses the title from newRecord_, which
// LoadRecord sets.
TfmConnectionOptions::TfmConnectionOptions(GuiLanguage& language, ConnectionPtr record,
                                           const std::vector<ConnectionPtr>& entries,
                                           QWidget* parent)
    : QDialog(parent), language_(language), record_(std::move(record)) {
  Build();
  LoadRecord(entries);
  AcceptLanguage();
}

// Editing the default properties: record_ stays null. That makes AcceptLanguage use the defaults'
// title and makes accept store the options without checking the caption.
TfmConnectionOptions::TfmConnectionOptions(GuiLanguage& language, OptionsStore& options,
                                           QWidget* parent)
    : QDialog(parent), language_(language), options_(&options) {
  Build();
  LoadOptions();
  AcceptLanguage();
}

// The dialog builds every page for both uses, each widget owned by its page or by the dialog.
// LoadOptions later removes the connection page and hides the per-entry widgets.
void TfmConnectionOptions::Build() {
  setObjectName(QStringLiteral("fmConnectionOptions"));
  auto* layout = new QVBoxLayout(this);
  pages_ = Named(new QTabWidget(this), "pcPages");
  layout->addWidget(pages_);

  // Connection.
  connectionPage_ = Named(new QWidget(pages_), "tsConnection");
  {
    auto* form = new QFormLayout(connectionPage_);
    caption_ = Named(new QLineEdit(connectionPage_), "edCaption");
    host_ = Named(new QLineEdit(connectionPage_), "edHost");
    password_ = Named(new QLineEdit(connectionPage_), "edPassword");
    password_->setEchoMode(QLineEdit::Password);
    savePassword_ = Check("cbSavePassword", "&Save password", connectionPage_);
    autoLogon_ = Check("cbAutoLogon", "&Auto-logon", connectionPage_);
    allowCallback_ =
        Check("cbAllowCallback", "Accept callback connections automatically", connectionPage_);
    form->addRow(Label("lbCaption", "&Name:", connectionPage_), caption_);
    form->addRow(Label("lbHost", "&Host:", connectionPage_), host_);
    form->addRow(Label("lbPassword", "&Password:", connectionPage_), password_);
    form->addRow(QString(), savePassword_);
    form->addRow(QString(), autoLogon_);
    form->addRow(QString(), allowCallback_);
    // Auto-logon needs a saved password. Clearing "Save password" disables and unchecks it.
    connect(savePassword_, &QCheckBox::toggled, autoLogon_, [this](bool on) {
      autoLogon_->setEnabled(on);
      if (!on) autoLogon_->setChecked(false);
    });
    // textEdited fires only for the user's typing, not for setText. LoadRecord can therefore fill
    // both fields without marking the caption as edited.
    connect(caption_, &QLineEdit::textEdited, this, [this] { captionEdited_ = true; });
    // Until the user types a caption, the caption copies the host as it is typed.
    connect(host_, &QLineEdit::textEdited, this, [this](const QString& text) {
      if (!captionEdited_) caption_->setText(text);
    });
  }
  pages_->addTab(connectionPage_, QStringLiteral("Connection"));

  // General.
  auto* general = Named(new QWidget(pages_), "tsGeneral");
  {
    auto* box = new QVBoxLayout(general);
    auto* modes = Named(new QGroupBox(QStringLiteral("View mode"), general), "gbViewMode");
    auto* modesLayout = new QVBoxLayout(modes);
    const char* names[] = {"rbNormal", "rbFullScreen", "rbStretch"};
    const char* texts[] = {"&Normal", "&Full screen", "S&tretch"};
    for (int i = 0; i < 3; ++i) {
      auto* button = Named(new QRadioButton(QString::fromLatin1(texts[i]), modes), names[i]);
      // The button IDs 1 to 3 are the RenderMode values themselves. A mode outside them checks no
      // button on load.
      viewMode_.addButton(button, i + 1);
      modesLayout->addWidget(button);
    }
    box->addWidget(modes);
    constProportions_ = Check("cbConstProportions", "&Constrain proportions", general);
    advMouseScroll_ = Check("cbAdvMouseScroll", "&Advanced mouse scroll", general);
    box->addWidget(constProportions_);
    box->addWidget(advMouseScroll_);
    box->addStretch(1);
  }
  pages_->addTab(general, QStringLiteral("General"));

  // Colour and CPU.
  auto* color = Named(new QWidget(pages_), "tsColor");
  {
    auto* grid = new QHBoxLayout(color);
    auto* left = new QFormLayout;
    colorDepth_ = Named(new QComboBox(color), "cbColorDepth");
    // Each item carries its depth in bits as data, which ColorBits and SetColorBits use instead of
    // the row.
    for (int bits : kColorBits)
      colorDepth_->addItem(QStringLiteral("%1 bit").arg(bits), bits);
    fps_ = Named(new QSpinBox(color), "seFPS");
    fps_->setRange(1, 25);
    left->addRow(Label("lbColorDepth", "&Colours:", color), colorDepth_);
    left->addRow(Label("lbFPS", "&Frames per second:", color), fps_);
    grid->addLayout(left, 1);
    auto* cpuBox = Named(new QGroupBox(QStringLiteral("CPU usage"), color), "gbCPU");
    auto* cpuLayout = new QHBoxLayout(cpuBox);
    cpuUsage_ = Named(new QSlider(Qt::Vertical, cpuBox), "tbCPU");
    // Position 0 ("FPS") at the top; stored as 3 minus the position.
    cpuUsage_->setRange(0, 3);
    // The inverted slider shows position 0 at the top, next to the "FPS" label. A stored CPUUsage
    // of 3 shows at the top, and 0 shows at "Low".
    cpuUsage_->setInvertedAppearance(true);
    cpuUsage_->setTickPosition(QSlider::TicksRight);
    cpuLayout->addWidget(cpuUsage_);
    auto* marks = new QVBoxLayout;
    marks->addWidget(Label("lbCPUFPS", "FPS", cpuBox));
    marks->addStretch(1);
    marks->addWidget(Label("lbCPUHigh", "High", cpuBox));
    marks->addStretch(1);
    marks->addWidget(Label("lbCPUNormal", "Normal", cpuBox));
    marks->addStretch(1);
    marks->addWidget(Label("lbCPULow", "Low", cpuBox));
    cpuLayout->addLayout(marks);
    grid->addWidget(cpuBox);
  }
  pages_->addTab(color, QStringLiteral("Colour and CPU"));

  // Additional properties.
  auto* additional = Named(new QWidget(pages_), "tsAdditional");
  {
    auto* box = new QVBoxLayout(additional);
    blankScreen_ = Check("cbBlankScreen", "&Blank the server's screen", additional);
    lockInput_ = Check("cbLockInput", "&Lock the server's mouse and keyboard", additional);
    captureLayered_ = Check("cbCaptureLayered", "&Capture alpha-blending windows", additional);
    disableComposition_ = Check("cbDisableComposition", "&Disable desktop composition", additional);
    removeWallpaper_ = Check("cbRemoveWallpaper", "&Remove the wallpaper", additional);
    lockOnDisconnect_ =
        Check("cbLockOnDisconnect", "Loc&k the workstation when the session ends", additional);
    disableDnD_ = Check("cbDisableDnD", "Disable &drag and drop of files", additional);
    for (QCheckBox* check : {blankScreen_, lockInput_, captureLayered_, disableComposition_,
                             removeWallpaper_, lockOnDisconnect_, disableDnD_})
      box->addWidget(check);
    // Bits 1 and 4 are never chosen together.
    connect(blankScreen_, &QCheckBox::toggled, this, [this](bool on) {
      // Unchecking the other box emits toggled(false), which changes nothing more, so the two
      // handlers do not loop.
      if (on) captureLayered_->setChecked(false);
    });
    connect(captureLayered_, &QCheckBox::toggled, this, [this](bool on) {
      if (on) blankScreen_->setChecked(false);
    });
    box->addWidget(Label("lbBlankScreens", "Blank screen texts:", additional));
    blankScreens_ = Named(new QListWidget(additional), "lbxBlankScreens");
    blankScreens_->setMaximumHeight(80);
    box->addWidget(blankScreens_);
    auto* buttons = new QHBoxLayout;
    removeBlankScreen_ =
        Named(new QPushButton(QStringLiteral("&Remove text"), additional), "btnRemoveBlankScreen");
    clearBlankScreens_ =
        Named(new QPushButton(QStringLiteral("&Clear blank screens text"), additional),
              "btnClearBlankScreens");
    buttons->addWidget(removeBlankScreen_);
    buttons->addWidget(clearBlankScreens_);
    buttons->addStretch(1);
    box->addLayout(buttons);
    connect(removeBlankScreen_, &QPushButton::clicked, this,
            [this] { delete blankScreens_->currentItem(); });
    // The entry's stored list is cleared at once, not on OK, so Cancel does not bring it back. The
    // options dialog hides this button.
    connect(clearBlankScreens_, &QPushButton::clicked, this, [this] {
      blankScreens_->clear();
      if (record_) {
        record_->Edit([](ConnectionSettings& settings) { settings.FBlankScreenList.clear(); });
      }
      QMessageBox::information(this, language_.Text("information"),
                               language_.Text("prop_blank_screen_list_cleared"));
    });
  }
  pages_->addTab(additional, QStringLiteral("Additional"));

  // Cursor.
  auto* cursor = Named(new QWidget(pages_), "tsCursor");
  {
    auto* form = new QFormLayout(cursor);
    localCursor_ = Named(new QComboBox(cursor), "cbLocalCursor");
    // The row index is the cursor mode stored in the entry or options, from 0 to 2.
    localCursor_->addItems({QStringLiteral("The remote cursor's shape"), QStringLiteral("A dot"),
                            QStringLiteral("The standard arrow")});
    remoteCursor_ = Named(new QComboBox(cursor), "cbRemoteCursor");
    remoteCursor_->addItems(
        {QStringLiteral("In view-only mode"), QStringLiteral("Always"), QStringLiteral("Never")});
    form->addRow(Label("lbLocalCursor", "&Local cursor:", cursor), localCursor_);
    form->addRow(Label("lbRemoteCursor", "&Remote cursor:", cursor), remoteCursor_);
  }
  pages_->addTab(cursor, QStringLiteral("Cursor"));

  // Network.
  auto* network = Named(new QWidget(pages_), "tsNetwork");
  {
    auto* box = new QVBoxLayout(network);
    auto* portRow = new QHBoxLayout;
    port_ = Named(new QSpinBox(network), "sePort");
    port_->setRange(1, 65000);
    resetPort_ = Named(new QPushButton(QStringLiteral("&Default"), network), "btnResetPort");
    connect(resetPort_, &QPushButton::clicked, this,
            [this] { port_->setValue(kDefaultServerPort); });
    portRow->addWidget(Label("lbPort", "&Port:", network));
    portRow->addWidget(port_);
    portRow->addWidget(resetPort_);
    portRow->addStretch(1);
    box->addLayout(portRow);
    auto* modes = Named(new QGroupBox(QStringLiteral("Network mode"), network), "gbNetworkMode");
    auto* modesLayout = new QVBoxLayout(modes);
    auto* standard = Named(new QRadioButton(QStringLiteral("&Standard"), modes), "rbStandard");
    auto* economy = Named(new QRadioButton(QStringLiteral("&Economy"), modes), "rbEconomy");
    // The IDs 0 and 1 are the FChacheMode values written on store.
    networkMode_.addButton(standard, 0);
    networkMode_.addButton(economy, 1);
    modesLayout->addWidget(standard);
    modesLayout->addWidget(economy);
    box->addWidget(modes);
    cascade_ = Check("cbCascade", "&Connect through the host:", network);
    cascadeHost_ = Named(new QComboBox(network), "cbCascadeHost");
    // The host list stays disabled until "Connect through the host" is checked. The toggled
    // connection below keeps the two in step.
    cascadeHost_->setEnabled(false);
    connect(cascade_, &QCheckBox::toggled, cascadeHost_, &QWidget::setEnabled);
    box->addWidget(cascade_);
    box->addWidget(cascadeHost_);
    box->addStretch(1);
  }
  pages_->addTab(network, QStringLiteral("Network"));

  auto* buttons = Named(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this),
                        "bbButtons");
  buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("btnOK"));
  buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("btnCancel"));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
  SetBuddies(this);
  // The port row is a box layout, which SetBuddies does not reach.
  if (auto* portLabel = findChild<QLabel*>(QStringLiteral("lbPort"))) portLabel->setBuddy(port_);
  // Wide enough for every page's tab.
  setMinimumSize(600, 440);
}

int TfmConnectionOptions::ColorBits() const {
  return colorDepth_->currentData().toInt();
}

// Bits not in the list, such as 32, fall back to the 15-bit item.
void TfmConnectionOptions::SetColorBits(int bits) {
  const int found = colorDepth_->findData(bits);
  colorDepth_->setCurrentIndex(found >= 0 ? found : colorDepth_->findData(15));
}

// Only these five check boxes form the mask. Lock on disconnect and drag and drop have fields of
// their own.
std::uint32_t TfmConnectionOptions::ChosenFlags() const {
  std::uint32_t flags = 0;
  if (blankScreen_->isChecked()) flags |= kFlagBlankScreen;
  if (lockInput_->isChecked()) flags |= kFlagLockInput;
  if (captureLayered_->isChecked()) flags |= kFlagCaptureLayered;
  if (disableComposition_->isChecked()) flags |= kFlagDisableComposition;
  if (removeWallpaper_->isChecked()) flags |= kFlagRemoveWallpaper;
  return flags;
}

void TfmConnectionOptions::SetFlags(std::uint32_t flags) {
  blankScreen_->setChecked((flags & kFlagBlankScreen) != 0);
  captureLayered_->setChecked((flags & kFlagCaptureLayered) != 0);
  lockInput_->setChecked((flags & kFlagLockInput) != 0);
  disableComposition_->setChecked((flags & kFlagDisableComposition) != 0);
  removeWallpaper_->setChecked((flags & kFlagRemoveWallpaper) != 0);
}

// The caption "--" marks a new entry. Its caption field starts empty and unedited, so the host
// typed first also becomes the caption. The settings snapshot stays alive for all the reads below.
void TfmConnectionOptions::LoadRecord(const std::vector<ConnectionPtr>& entries) {
  const TQRVConnection& record = *record_;
  const std::shared_ptr<const ConnectionSettings> settings = record.Settings();
  const ConnectionSettings& r = *settings;
  newRecord_ = r.Caption == "--";
  caption_->setText(newRecord_ ? QString() : QString::fromStdString(r.Caption));
  captionEdited_ = !newRecord_;
  host_->setText(QString::fromStdString(r.PeerHost));
  password_->setText(QString::fromStdString(record.GetPassword()));
  savePassword_->setChecked(r.SavePassword);
  autoLogon_->setEnabled(r.SavePassword);
  // Auto-logon shows checked only when the password is saved, matching the rule of the toggled
  // handler.
  autoLogon_->setChecked(r.AutoLogin && r.SavePassword);
  allowCallback_->setChecked(r.FAllowCallback);
  if (QAbstractButton* mode = viewMode_.button(r.RenderMode)) mode->setChecked(true);
  constProportions_->setChecked(r.ConstProportions);
  advMouseScroll_->setChecked(r.FAdvMouseScroll);
  SetColorBits(BitsOfColorDepth(r.ColorDepth));
  // The stored usage is clamped to 0 to 3, then inverted to a slider position: 1 becomes position
  // 2.
  cpuUsage_->setValue(3 - std::clamp(r.CPUUsage, 0, 3));
  fps_->setValue(r.FFPS);
  SetFlags(r.Flags());
  lockOnDisconnect_->setChecked(r.FLockOnDisconnect);
  disableDnD_->setChecked(r.FDisableDnD);
  for (const std::string& text : r.FBlankScreenList)
    blankScreens_->addItem(QString::fromStdString(text));
  localCursor_->setCurrentIndex(std::clamp(r.FLocalCursorMode, 0, 2));
  remoteCursor_->setCurrentIndex(std::clamp(r.FRemoteCursorMode, 0, 2));
  port_->setValue(r.FPort);
  // Every cache mode other than 1 shows as standard.
  if (QAbstractButton* mode = networkMode_.button(r.FChacheMode == 1 ? 1 : 0))
    mode->setChecked(true);

  // Every other entry as "caption (host)", sorted.
  std::vector<std::pair<QString, QString>> hosts;
  // The entry itself is left out, so it cannot be chosen as its own cascade host. Each item's data
  // is the entry's internal ID.
  for (const ConnectionPtr& entry : entries) {
    if (entry == record_) continue;
    hosts.emplace_back(
        QStringLiteral("%1 (%2)").arg(QString::fromStdString(entry->Settings()->Caption),
                                      QString::fromStdString(entry->Settings()->PeerHost)),
        QString::fromStdString(entry->FInternalID));
  }
  // Numeric mode sorts "Host 2" before "Host 10", and case is ignored.
  QCollator collator;
  collator.setNumericMode(true);
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  std::sort(hosts.begin(), hosts.end(),
            [&](const auto& a, const auto& b) { return collator.compare(a.first, b.first) < 0; });
  for (const auto& [text, id] : hosts)
    cascadeHost_->addItem(text, id);
  // A stored host that is no longer in the book gives index -1. That leaves the list without a
  // selection and the cascade box unchecked.
  const int chosen = cascadeHost_->findData(QString::fromStdString(r.FCascadeHost));
  cascadeHost_->setCurrentIndex(chosen);
  cascade_->setChecked(r.UseCascadeConnect() && chosen >= 0);
  cascadeHost_->setEnabled(cascade_->isChecked());
  if (newRecord_) host_->setFocus();
}

// The defaults are read from the options store, and the colour option is passed on as bits. The
// entry-only widgets and the connection page are taken away, since the options hold no value for
// them.
void TfmConnectionOptions::LoadOptions() {
  const OptionsStore& o = *options_;
  pages_->removeTab(pages_->indexOf(connectionPage_));
  connectionPage_->hide();
  clearBlankScreens_->hide();
  removeBlankScreen_->hide();
  if (QAbstractButton* mode = viewMode_.button(o.ReadInt(kOptRenderViewMode)))
    mode->setChecked(true);
  SetColorBits(o.ReadInt(kOptColorFormat));
  constProportions_->setChecked(o.ReadBool(kOptConstrainProportions));
  cpuUsage_->setValue(3 - std::clamp(o.ReadInt(kOptCPUUsage), 0, 3));
  port_->setValue(o.ReadInt(kOptPort));
  SetFlags(static_cast<std::uint32_t>(o.ReadInt(kOptFlags)));
  advMouseScroll_->setChecked(o.ReadBool(kOptAdvMouseSroll));
  if (QAbstractButton* mode = networkMode_.button(o.ReadInt(kOptChacheMode) == 1 ? 1 : 0))
    mode->setChecked(true);
  localCursor_->setCurrentIndex(std::clamp(o.ReadInt(kOptLocalCursorMode), 0, 2));
  remoteCursor_->setCurrentIndex(std::clamp(o.ReadInt(kOptRemoteCursorMode), 0, 2));
  allowCallback_->setChecked(o.ReadBool(kOptCallbackAllow));
  fps_->setValue(o.ReadInt(kOptFPS));
  lockOnDisconnect_->hide();
  disableDnD_->hide();
  blankScreens_->hide();
  cascade_->hide();
  cascadeHost_->hide();
}

// The title depends on the mode: defaults, a new entry, or the entry's caption followed by the
// properties text.
void TfmConnectionOptions::AcceptLanguage() {
  language_.Apply(this);
  if (!record_) {
    setWindowTitle(language_.Text("prop_default_properties"));
  } else if (newRecord_) {
    setWindowTitle(language_.Text("prop_new_connection"));
  } else {
    setWindowTitle(QString::fromStdString(record_->Settings()->Caption) +
                   language_.Text("prop_properties"));
  }
}

// For the defaults, the values are stored without checks. For an entry, a blank or all-space
// caption keeps the dialog open. It switches to the connection page and shows the hint under the
// field for 3 seconds.
void TfmConnectionOptions::accept() {
  if (!record_) {
    StoreOptions();
    QDialog::accept();
    return;
  }
  if (caption_->text().trimmed().isEmpty()) {
    lastHint_ = language_.Text("prop_enter_connection_name");
    pages_->setCurrentWidget(connectionPage_);
    caption_->setFocus();
    QToolTip::showText(
        caption_->mapToGlobal(QPoint(caption_->width() / 2, caption_->height())),
        QStringLiteral("<b>%1</b><br>%2")
            .arg(language_.Text("attention").toHtmlEscaped(), lastHint_.toHtmlEscaped()),
        caption_, QRect(), kHintMilliseconds);
    return;
  }
  StoreRecord();
  QDialog::accept();
}

void TfmConnectionOptions::StoreRecord() {
  // All values are written through one Edit call on the record.
  record_->Edit([this](ConnectionSettings& r) { StoreSettings(r); });
}

// SavePassword is set before AutoLogin and the password, which both depend on it. An unsaved
// password is stored as empty. Lock on disconnect goes into its own field and also sets
// kFlagLockOnSessionEnd in the flags. The cascade host is only overwritten when cascading is on,
// so turning cascading off keeps the old host.
void TfmConnectionOptions::StoreSettings(ConnectionSettings& r) const {
  r.Caption = caption_->text().trimmed().toStdString();
  r.PeerHost = host_->text().trimmed().toStdString();
  r.SavePassword = savePassword_->isChecked();
  r.AutoLogin = r.SavePassword && autoLogon_->isChecked();
  record_->SetPassword(r, r.SavePassword ? password_->text().toStdString() : std::string());
  r.FAllowCallback = allowCallback_->isChecked();
  // checkedId is -1 when no button is checked, which is stored as mode 1.
  r.RenderMode = std::max(1, viewMode_.checkedId());
  r.ConstProportions = constProportions_->isChecked();
  r.FAdvMouseScroll = advMouseScroll_->isChecked();
  // The record keeps the ordinal; ColorDepthFromBits turns the chosen bits back into it.
  r.ColorDepth = ColorDepthFromBits(ColorBits());
  r.CPUUsage = 3 - cpuUsage_->value();
  r.FFPS = fps_->value();
  r.FLockOnDisconnect = lockOnDisconnect_->isChecked();
  r.SetFlags(ChosenFlags() | (r.FLockOnDisconnect ? kFlagLockOnSessionEnd : 0u));
  r.FDisableDnD = disableDnD_->isChecked();
  r.FBlankScreenList.clear();
  for (int i = 0; i < blankScreens_->count(); ++i)
    r.FBlankScreenList.push_back(blankScreens_->item(i)->text().toStdString());
  r.FLocalCursorMode = localCursor_->currentIndex();
  r.FRemoteCursorMode = remoteCursor_->currentIndex();
  r.FPort = port_->value();
  r.FChacheMode = networkMode_.checkedId() == 1 ? 1 : 0;
  const bool cascade = cascade_->isChecked() && cascadeHost_->currentIndex() >= 0;
  r.SetUseCascadeConnect(cascade);
  if (cascade) r.FCascadeHost = cascadeHost_->currentData().toString().toStdString();
}

// Writes each value of the pages to the options store. The options keep the colour depth in bits,
// unlike the record.
void TfmConnectionOptions::StoreOptions() {
  OptionsStore& o = *options_;
  o.WriteOption(kOptRenderViewMode, OptionValue(std::max(1, viewMode_.checkedId())));
  o.WriteOption(kOptColorFormat, OptionValue(ColorBits()));
  o.WriteOption(kOptConstrainProportions, OptionValue(constProportions_->isChecked()));
  o.WriteOption(kOptCPUUsage, OptionValue(3 - cpuUsage_->value()));
  o.WriteOption(kOptPort, OptionValue(port_->value()));
  std::uint32_t flags = ChosenFlags();
  // When both the blank-screen and capture bits are set, the capture bit is kept and blank-screen
  // is dropped.
  if ((flags & kFlagBlankScreen) != 0 && (flags & kFlagCaptureLayered) != 0)
    flags &= ~static_cast<std::uint32_t>(kFlagBlankScreen);
  o.WriteOption(kOptFlags, OptionValue(static_cast<int>(flags)));
  o.WriteOption(kOptAdvMouseSroll, OptionValue(advMouseScroll_->isChecked()));
  // Any ID other than 1, including -1 for none checked, is stored as 0.
  o.WriteOption(kOptChacheMode, OptionValue(networkMode_.checkedId() == 1 ? 1 : 0));
  o.WriteOption(kOptLocalCursorMode, OptionValue(localCursor_->currentIndex()));
  o.WriteOption(kOptRemoteCursorMode, OptionValue(remoteCursor_->currentIndex()));
  o.WriteOption(kOptCallbackAllow, OptionValue(allowCallback_->isChecked()));
  o.WriteOption(kOptFPS, OptionValue(fps_->value()));
}

}  // namespace qrv::gui
