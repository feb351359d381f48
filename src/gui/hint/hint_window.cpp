// The thumbnail hint window: its timers, pinning, actions panel and closing rules.
#include "gui/hint/hint_window.h"

#include <QCloseEvent>
#include <QCursor>
#include <QFont>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "core/addressbook/options_store.h"
#include "gui/hint/hint_placement.h"
#include "gui/lang/gui_language.h"

namespace qrv::gui {
namespace {

// Timer periods of the window.
constexpr int kImageDelayMs = 500;       // first picture request after showing
constexpr int kCloseDelayMs = 1000;      // pointer gone: close after this
constexpr int kClickCloseDelayMs = 200;  // right-button press: close after this

// The mode buttons of the actions panel, by object name; their texts are the language
// section's.
struct ActionButtonInfo {
  Mode mode;
  const char* name;
};
// The order fixes the grid positions: two columns filled row by row, with the first entry at top
// left and the second at top right.
constexpr ActionButtonInfo kActionButtons[] = {
    {Mode::kFullControl, "sbFullControl"},
    {Mode::kViewOnly, "sbViewOnly"},
    {Mode::kFileTransfer, "sbFileTransfer"},
    {Mode::kTelnet, "sbTelnet"},
    {Mode::kTaskManager, "sbTaskManager"},
    {Mode::kInventory, "sbInventory"},
    {Mode::kShutdown, "sbShutdown"},
    {Mode::kRemoteExecute, "sbRemoteExecute"},
    {Mode::kVideoOverlay, "sbOverlay"},
    {Mode::kRemoteDesktop, "sbRemoteDesktop"},
    {Mode::kChat, "sbChat"},
    {Mode::kRecorderArchive, "sbArchive"},
    {Mode::kSendMessage, "sbSendMessage"},
};
}  // namespace

// Controls must exist before AcceptLanguage sets their texts, and texts before TakeExpandedSizes
// measures them. The window stays hidden until showTimer_ fires.
TfmHintWindow::TfmHintWindow(GuiLanguage& language, OptionsStore& options, ConnectionPtr record,
                             HintServices services, QWidget* parent)
    : QWidget(parent),
      language_(language),
      options_(options),
      FQRVConnection(std::move(record)),
      services_(std::move(services)) {
  setObjectName(QStringLiteral("TfmHintWindow"));
  // Every close path (timers, buttons, double click, starting a mode) also deletes the window, so
  // holders keep it in QPointers.
  setAttribute(Qt::WA_DeleteOnClose);
  // Showing the hint does not take focus from the main window.
  setAttribute(Qt::WA_ShowWithoutActivating);
  setWindowOpacity(kOpacity / 255.0);
  // Sets the unpinned flags and opacity before the first show.
  ApplyWindowStyle();
  CreateControls();
  AcceptLanguage();
  TakeExpandedSizes();

  showTimer_.setSingleShot(true);
  imageTimer_.setSingleShot(true);
  imageTimer_.setInterval(kImageDelayMs);
  closeTimer_.setSingleShot(true);
  closeTimer_.setInterval(kCloseDelayMs);
  clickCloseTimer_.setSingleShot(true);
  clickCloseTimer_.setInterval(kClickCloseDelayMs);
  connect(&showTimer_, &QTimer::timeout, this, &TfmHintWindow::OnShowTimer);
  connect(&imageTimer_, &QTimer::timeout, this, &TfmHintWindow::RequestPicture);
  // updatePreviewTimer_ is not single-shot, so it repeats at the refresh period until stopped.
  connect(&updatePreviewTimer_, &QTimer::timeout, this, &TfmHintWindow::RequestPicture);
  connect(&closeTimer_, &QTimer::timeout, this, &QWidget::close);
  connect(&clickCloseTimer_, &QTimer::timeout, this, &QWidget::close);

  // The loading picture stays until a non-null answer arrives.
  picture_ = LoadingPicture();
  ShowPreview();
  // The value is set before valueChanged is connected, so loading the stored period neither writes
  // the option back nor starts the timer. A negative stored value becomes 0 (off), and the spin
  // box range caps large ones.
  seRefresh_->setValue(std::max(0, options_.ReadInt(kOptAvararUpdateTime)));
  connect(seRefresh_, &QSpinBox::valueChanged, this, &TfmHintWindow::OnRefreshPeriodChanged);
  // The option is read in seconds. A negative value is taken as 0, so the window is shown on the
  // next timer pass.
  showTimer_.setInterval(std::max(0, options_.ReadInt(kOptHintWindowShowInterval)) * 1000);
  showTimer_.start();
}

void TfmHintWindow::CreateControls() {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->setSpacing(3);

  auto* header = new QHBoxLayout;
  lbUser_ = new QLabel(this);
  lbUser_->setObjectName(QStringLiteral("lbUser"));
  QFont bold = lbUser_->font();
  bold.setBold(true);
  lbUser_->setFont(bold);
  lbUser_->setTextFormat(Qt::PlainText);
  // The Ignored horizontal policy keeps a long caption from widening the window.
  lbUser_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  sbStick_ = new QToolButton(this);
  sbStick_->setObjectName(QStringLiteral("sbStick"));
  sbStick_->setCheckable(true);
  connect(sbStick_, &QToolButton::toggled, this, &TfmHintWindow::SetSticked);
  sbClose_ = new QToolButton(this);
  sbClose_->setObjectName(QStringLiteral("sbClose"));
  sbClose_->setText(QStringLiteral("×"));
  connect(sbClose_, &QToolButton::clicked, this, &QWidget::close);
  header->addWidget(lbUser_, 1);
  header->addWidget(sbStick_);
  header->addWidget(sbClose_);
  layout->addLayout(header);

  imgRender_ = new QLabel(this);
  imgRender_->setObjectName(QStringLiteral("imgRender"));
  imgRender_->setMinimumSize(kMinPreviewWidth, kMinPreviewHeight);
  imgRender_->setAlignment(Qt::AlignCenter);
  imgRender_->setCursor(Qt::PointingHandCursor);
  // Clicks on the picture are handled in eventFilter.
  imgRender_->installEventFilter(this);
  layout->addWidget(imgRender_, 1);

  lbRefresh_ = new QLabel(this);
  lbRefresh_->setObjectName(QStringLiteral("lbRefresh"));
  connect(lbRefresh_, &QLabel::linkActivated, this, &TfmHintWindow::RequestPicture);
  layout->addWidget(lbRefresh_);

  // The panel group holds the collapsible actions panel: its header and, when expanded,
  // the buttons below it.
  cpgActions_ = new QWidget(this);
  cpgActions_->setObjectName(QStringLiteral("cpgActions"));
  auto* group = new QVBoxLayout(cpgActions_);
  group->setContentsMargins(0, 0, 0, 0);
  group->setSpacing(0);

  cpActionsHeader_ = new QToolButton(cpgActions_);
  cpActionsHeader_->setObjectName(QStringLiteral("cpActionsHeader"));
  cpActionsHeader_->setCheckable(true);
  // Starts checked, matching actionsExpanded_ = true, so the panel is measured expanded.
  cpActionsHeader_->setChecked(true);
  cpActionsHeader_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  cpActionsHeader_->setArrowType(Qt::DownArrow);
  cpActionsHeader_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  connect(cpActionsHeader_, &QToolButton::toggled, this, &TfmHintWindow::SetActionsExpanded);
  group->addWidget(cpActionsHeader_);

  cpActions_ = new QWidget(cpgActions_);
  cpActions_->setObjectName(QStringLiteral("cpActions"));
  auto* grid = new QGridLayout(cpActions_);
  grid->setContentsMargins(0, 0, 0, 0);
  int index = 0;
  for (const ActionButtonInfo& info : kActionButtons) {
    auto* button = new QToolButton(cpActions_);
    button->setObjectName(QString::fromLatin1(info.name));
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    const Mode mode = info.mode;
    connect(button, &QToolButton::clicked, this, [this, mode] { StartMode(mode); });
    // row = index / 2, column = index % 2. The 13 buttons fill rows 0 to 6, and the last one sits
    // alone in column 0 of row 6.
    grid->addWidget(button, index / 2, index % 2);
    // Buttons are keyed by mode; a mode listed twice would keep only its last button.
    actionButtons_[mode] = button;
    ++index;
  }
  auto* refreshRow = new QHBoxLayout;
  auto* lbPeriod = new QLabel(cpActions_);
  lbPeriod->setObjectName(QStringLiteral("lbRefreshPeriod"));
  seRefresh_ = new QSpinBox(cpActions_);
  seRefresh_->setObjectName(QStringLiteral("seRefresh"));
  seRefresh_->setRange(0, kMaxRefreshPeriod);
  seRefresh_->setSingleStep(kRefreshStep);
  refreshRow->addWidget(lbPeriod);
  refreshRow->addWidget(seRefresh_);
  // (index + 1) / 2 is the first row after the buttons for any count: 13 buttons give row 7, 12
  // give row 6. The refresh row spans both columns.
  grid->addLayout(refreshRow, (index + 1) / 2, 0, 1, 2);
  group->addWidget(cpActions_);
  group->addStretch(1);
  layout->addWidget(cpgActions_);
}

// Runs after AcceptLanguage, so the sizes include the translated texts.
void TfmHintWindow::TakeExpandedSizes() {
  // The header keeps its height, so that collapsing and expanding move by the same amount.
  headerHeight_ = cpActionsHeader_->sizeHint().height();
  cpActionsHeader_->setFixedHeight(headerHeight_);
  // The group is fixed at the expanded height, so the window's first size is the expanded one.
  FExpandedHeight = headerHeight_ + cpActions_->sizeHint().height();
  groupHeight_ = FExpandedHeight;
  cpgActions_->setFixedHeight(groupHeight_);
  // ShowFor reads this size to place the window before it is shown.
  resize(sizeHint());
}

void TfmHintWindow::AcceptLanguage() {
  language_.Apply(this);
  // The translated text is HTML-escaped so that it is shown literally inside the link.
  lbRefresh_->setText(QStringLiteral("<a href=\"refresh\">%1</a>")
                          .arg(language_.Text("fm_hint_refresh").toHtmlEscaped()));
  // Modes whose windows the console does not have yet cannot be started from here either.
  const QString notAvailable = language_.Text("main_mode_not_available");
  for (const auto& [mode, button] : actionButtons_) {
    // An unset callback enables every button. The tool tip shows the button's own text, or the
    // not-available text.
    const bool available =
        !services_.modeAvailable || services_.modeAvailable(mode, FQRVConnection);
    button->setEnabled(available);
    button->setToolTip(available ? button->text() : notAvailable);
  }
  const QString caption = QString::fromStdString(FQRVConnection->Settings()->Caption);
  lbUser_->setText(language_.Format("fm_hint_caption", caption,
                                    QString::fromStdString(FQRVConnection->Settings()->PeerHost)));
  setWindowTitle(caption);
}

// Returns null for a mode not in kActionButtons.
QToolButton* TfmHintWindow::ActionButton(Mode mode) const {
  const auto found = actionButtons_.find(mode);
  return found == actionButtons_.end() ? nullptr : found->second;
}

void TfmHintWindow::OnShowTimer() {
  // The user went to another application while waiting: the hint would pop up over it.
  if (!services_.mainWindowActive || !services_.mainWindowActive()) {
    close();
    return;
  }
  // The stored expanded state is applied before show(), so the window appears at its final height.
  SetActionsExpanded(options_.ReadBool(kOptHintWindowFull));
  show();
  // The first picture request comes kImageDelayMs after showing, not at creation.
  imageTimer_.start();
  // Periodic refresh runs only for a positive period.
  if (seRefresh_->value() > 0) updatePreviewTimer_.start(seRefresh_->value() * 1000);
}

void TfmHintWindow::RequestPicture() {
  if (!services_.requestPicture) return;
  QPointer<TfmHintWindow> self(this);
  // The requested width is at least kMinPreviewWidth, even before the layout has given the label
  // its size.
  services_.requestPicture(FQRVConnection, std::max(kMinPreviewWidth, imgRender_->width()),
                           [self](const QImage& picture) {
                             // An answer arriving after this window was closed and deleted is
                             // dropped.
                             if (self) self->SetPicture(picture);
                           });
}

void TfmHintWindow::SetPicture(const QImage& picture) {
  // A null picture is ignored, keeping the one already shown.
  if (picture.isNull()) return;
  picture_ = picture;
  ShowPreview();
}

void TfmHintWindow::ShowPreview() {
  // The picture is scaled into the label's size, never below the minimum. For example, 1920x1080
  // into 320x240 gives 320x180, keeping its aspect ratio.
  const QSize area = imgRender_->size().expandedTo(QSize(kMinPreviewWidth, kMinPreviewHeight));
  imgRender_->setPixmap(
      QPixmap::fromImage(picture_.scaled(area, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

QImage TfmHintWindow::LoadingPicture() const {
  // The loading text is drawn with a 10-pixel margin inside a picture of the minimum preview size.
  QImage image(kMinPreviewWidth, kMinPreviewHeight, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  QFont font(QStringLiteral("Arial"));
  font.setBold(true);
  painter.setFont(font);
  painter.drawText(QRect(10, 10, image.width() - 20, image.height() - 20),
                   Qt::AlignLeft | Qt::AlignTop, language_.Text("fm_hint_loading"));
  return image;
}

void TfmHintWindow::OnRefreshPeriodChanged(int seconds) {
  // The period is stored at once. 0 stops the refresh; otherwise start() restarts the countdown
  // from now at the new period.
  options_.WriteOption(kOptAvararUpdateTime, OptionValue(seconds));
  if (seconds <= 0) {
    updatePreviewTimer_.stop();
    return;
  }
  updatePreviewTimer_.start(seconds * 1000);
}

void TfmHintWindow::StartMode(Mode mode) {
  // Without a startAction, the window still closes unless pinned.
  if (services_.startAction) services_.startAction(FQRVConnection, mode);
  if (!FSticked) close();
}

void TfmHintWindow::SetSticked(bool sticked) {
  // The equality check ends the loop back from sbStick_'s toggled signal, which calls SetSticked
  // again.
  if (sticked == FSticked) return;
  FSticked = sticked;
  if (sbStick_->isChecked() != sticked) sbStick_->setChecked(sticked);
  // A pinned window never counts down to closing. leaveEvent and the controller's PointerMoved
  // also skip it.
  if (sticked) closeTimer_.stop();
  const bool wasVisible = isVisible();
  ApplyWindowStyle();
  // setWindowFlags hides a visible widget, so a window that was shown is shown again.
  if (wasVisible) show();
}

void TfmHintWindow::ApplyWindowStyle() {
  // Pinned: an ordinary window with a task bar button; unpinned: a borderless tool window
  // above the others.
  if (FSticked) {
    setWindowFlags(Qt::Window);
    setWindowOpacity(1.0);
  } else {
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setWindowOpacity(kOpacity / 255.0);
  }
}

bool TfmHintWindow::ActionsExpanded() const {
  return actionsExpanded_;
}

// Example: an expanded height of 200 with a 24-pixel header gives 200 - 24 - 6 = 170.
int TfmHintWindow::ActionsResizeAmount() const {
  // A panel too small to give up anything leaves the sizes alone rather than growing the
  // window on collapse.
  return std::max(0, FExpandedHeight - headerHeight_ - kActionsGroupSlack);
}

void TfmHintWindow::SetActionsExpanded(bool expanded) {
  // Keeps the header button in step when called from OnShowTimer. The arrow is set even when the
  // state does not change.
  if (cpActionsHeader_->isChecked() != expanded) cpActionsHeader_->setChecked(expanded);
  cpActionsHeader_->setArrowType(expanded ? Qt::DownArrow : Qt::RightArrow);
  // Also ends the loop back from the header's toggled signal.
  if (expanded == actionsExpanded_) return;
  actionsExpanded_ = expanded;
  // The amount is fixed at creation, so repeated collapsing and expanding return to the same
  // heights.
  const int amount = ActionsResizeAmount();
  const int before = height();
  cpActions_->setVisible(expanded);
  // With a 200 group and an amount of 170, collapsing gives 30 and expanding brings it back to
  // 200.
  groupHeight_ += expanded ? amount : -amount;
  cpgActions_->setFixedHeight(groupHeight_);
  // The window's minimum follows the group now: a smaller one lets the window shrink, a
  // larger one may already have made the window grow.
  layout()->activate();
  if (!expanded) {
    // Collapsing always shrinks the window by the same amount, for example from 500 to 330.
    resize(width(), before - amount);
  } else if (height() < before + amount) {
    resize(width(), before + amount);
  }
}

void TfmHintWindow::closeEvent(QCloseEvent* event) {
  // Only a shown window saves its expanded state. One closed by OnShowTimer before appearing
  // leaves the option as it was.
  if (isVisible()) options_.WriteOption(kOptHintWindowFull, OptionValue(ActionsExpanded()));
  // Stops every timer, so none fires on the closing window; a pending showTimer_, for example,
  // would show it again.
  showTimer_.stop();
  imageTimer_.stop();
  updatePreviewTimer_.stop();
  closeTimer_.stop();
  clickCloseTimer_.stop();
  event->accept();
}

void TfmHintWindow::enterEvent(QEnterEvent* event) {
  closeTimer_.stop();
  QWidget::enterEvent(event);
}

void TfmHintWindow::leaveEvent(QEvent* event) {
  // Leaving into a child's popup (the spin box) keeps the pointer inside the rectangle.
  if (!FSticked && !frameGeometry().contains(QCursor::pos())) closeTimer_.start();
  QWidget::leaveEvent(event);
}

void TfmHintWindow::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::RightButton) {
    // A right-button press closes the window kClickCloseDelayMs later.
    clickCloseTimer_.start();
  } else if (event->button() == Qt::LeftButton) {
    dragging_ = true;
    // The offset from the frame's corner to the pointer is kept, so the window moves with the
    // pointer without jumping.
    dragOffset_ = event->globalPosition().toPoint() - frameGeometry().topLeft();
  }
  QWidget::mousePressEvent(event);
}

void TfmHintWindow::mouseMoveEvent(QMouseEvent* event) {
  // Dragging continues only while the left button is held. A move without it ends the drag.
  if (dragging_ && (event->buttons() & Qt::LeftButton)) {
    const QRect moved(event->globalPosition().toPoint() - dragOffset_, frameGeometry().size());
    // The screen is chosen by the moved window's centre. With no screen there, the window moves
    // without snapping.
    const QScreen* screen = QGuiApplication::screenAt(moved.center());
    move(screen != nullptr ? SnapToScreenEdges(moved, screen->availableGeometry())
                           : moved.topLeft());
  } else
    dragging_ = false;
  QWidget::mouseMoveEvent(event);
}

void TfmHintWindow::mouseDoubleClickEvent(QMouseEvent* event) {
  // A double click anywhere on the window closes it, pinned or not.
  event->accept();
  close();
}

void TfmHintWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Rescales the current picture to the label's new size.
  ShowPreview();
}

bool TfmHintWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == imgRender_) {
    // A double click on the picture starts the view-only mode, which closes the window unless
    // pinned. The event is consumed and goes no further.
    if (event->type() == QEvent::MouseButtonDblClick) {
      StartMode(Mode::kViewOnly);
      return true;
    }
    // A left-button release on the picture asks for a new one. The event is not consumed.
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
      RequestPicture();
    }
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace qrv::gui
