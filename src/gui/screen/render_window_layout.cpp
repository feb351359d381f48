// The remote screen window's layout: the view modes, the picture's place in the scroll box,
// the window's size for the remote screen, the overlays (banner, options panel, floating
// toolbar) and the toolbar's pinned and floating states.
#include <QGuiApplication>
#include <QScreen>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "core/screen/render.h"
#include "core/screen/view_layout.h"
#include "gui/screen/render_options_panel.h"
#include "gui/screen/render_panel.h"
#include "gui/screen/render_window.h"

namespace qrv::gui {
namespace {

// Height of the strip that brings up a floating toolbar.
constexpr int kLinkStripHeight = 6;

}  // namespace

// Uses the window's screen, then the primary screen, then a fixed 1024x768 area when neither
// exists.
QRect TfmRender::WorkArea() const {
  const QScreen* shown = screen() ? screen() : QGuiApplication::primaryScreen();
  return shown ? shown->availableGeometry() : QRect(0, 0, 1024, 768);
}

// --- Layout.

void TfmRender::SetViewMode(int mode) {
  // Out-of-range modes fall back to normal.
  if (mode < kRenderModeNormal || mode > kRenderModeStretch) mode = kRenderModeNormal;
  // Leaving stretch mode in a window saves its geometry, which UpdateWindowRenderMode restores
  // when stretch returns.
  if (FConnection->Settings()->RenderMode == kRenderModeStretch && mode != kRenderModeStretch &&
      !isFullScreen())
    FOldWindowRect = geometry();
  FConnection->Edit([mode](ConnectionSettings& settings) { settings.RenderMode = mode; });
  FRednerMode = mode;
  UpdateWindowRenderMode();
  // Actions are indexed by mode - 1, so the group's order must match the mode numbers starting at
  // 1.
  viewModeGroup_->actions().at(mode - 1)->setChecked(true);
  // The scroll bars are off outside normal mode, so any leftover offset is cleared.
  if (mode != kRenderModeNormal) {
    sbRender->horizontalScrollBar()->setValue(0);
    sbRender->verticalScrollBar()->setValue(0);
  }
  UpdateView();
}

// Entering full screen saves the pin state and the geometry, then unpins. Leaving it restores the
// saved rectangle for stretch, or fills the work area for other modes, then restores the pin
// state.
void TfmRender::UpdateWindowRenderMode() {
  const int mode = FConnection->Settings()->RenderMode;
  if (mode == kRenderModeFullScreen) {
    if (!isFullScreen()) {
      FOldSpinToolbarState = FSpinToolbar;
      SetToolbarPinned(false);
      FOldWindowRect = geometry();
      showFullScreen();
    }
  } else {
    if (isFullScreen()) {
      showNormal();
      setGeometry(mode == kRenderModeStretch ? FOldWindowRect : WorkArea());
      SetToolbarPinned(FOldSpinToolbarState);
    } else if (mode == kRenderModeStretch && FOldWindowRect.isValid()) {
      setGeometry(FOldWindowRect);
    }
  }
  actPin->setEnabled(mode != kRenderModeFullScreen);
  pnOptions->sbClose->setVisible(mode == kRenderModeFullScreen);
  ApplyToolbarState();
}

void TfmRender::UpdateView() {
  int width = 0;
  int height = 0;
  {
    // The bitmap size is read under FRenderLocker and copied, so the lock is not held during
    // layout.
    std::scoped_lock lock(FRender->FRenderLocker);
    width = FRender->FbmpMem.Width();
    height = FRender->FbmpMem.Height();
  }
  const int mode = FConnection->Settings()->RenderMode;
  ViewLayoutInput input;
  input.renderMode = mode;
  input.constProportions = FConnection->Settings()->ConstProportions;
  input.bitmapWidth = width;
  input.bitmapHeight = height;
  const QSize box = sbRender->maximumViewportSize();
  PanelPlacement placement;
  QSize canvas;
  if (mode == kRenderModeNormal) {
    sbRender->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    sbRender->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The client area without the scroll bars the picture will need.
    const int barWidth = sbRender->verticalScrollBar()->sizeHint().width();
    const int barHeight = sbRender->horizontalScrollBar()->sizeHint().height();
    // One bar can force the other. For example, an 800x600 box with 16-pixel bars and an 810x590
    // picture: width overflows, so the height left is 584 < 590, both bars are needed, and the
    // client area is 784x584.
    bool needH = width > box.width();
    bool needV = height > box.height();
    if (needH && !needV) needV = height > box.height() - barHeight;
    if (needV && !needH) needH = width > box.width() - barWidth;
    input.clientWidth = box.width() - (needV ? barWidth : 0);
    input.clientHeight = box.height() - (needH ? barHeight : 0);
    // Placed in the scrolled content, where the scroll position is already applied.
    placement = UpdateViewLayout(input);
    // The canvas is the larger of the client area and the picture in each direction, so the scroll
    // range equals the overflow.
    canvas = QSize(std::max(input.clientWidth, width), std::max(input.clientHeight, height));
  } else {
    sbRender->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sbRender->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    input.boxWidth = box.width();
    input.boxHeight = box.height();
    placement = UpdateViewLayout(input);
    // In the other modes the canvas fills the viewport and there is no scrolling.
    canvas = box;
  }
  canvas_->resize(canvas);
  pnRender->setGeometry(placement.left, placement.top, placement.width, placement.height);
  FRender->SetViewGeometry(mode, placement.width, placement.height);
  pnRender->update();
  PositionOverlays();
}

// Sizes the window to the picture in normal mode, or matches its height to the picture's aspect in
// stretch mode, then lays out and enables edge scrolling.
void TfmRender::OnChangeResolution() {
  int width = 0;
  int height = 0;
  {
    std::scoped_lock lock(FRender->FRenderLocker);
    width = FRender->FbmpMem.Width();
    height = FRender->FbmpMem.Height();
  }
  // An empty picture returns before FWaitOpening is set.
  if (width <= 0 || height <= 0) return;
  const int mode = FConnection->Settings()->RenderMode;
  const QRect work = WorkArea();
  // The frame the window system adds around the client area.
  const QSize frame = frameGeometry().size() - geometry().size();
  const int toolbarHeight = FSpinToolbar && tbTools->isVisible() ? tbTools->sizeHint().height() : 0;
  if (mode == kRenderModeNormal && !isFullScreen() && !isMaximized()) {
    const int barHeight = sbRender->horizontalScrollBar()->sizeHint().height();
    const int barWidth = sbRender->verticalScrollBar()->sizeHint().width();
    const int maxWidth = work.width() - frame.width();
    const int maxHeight = work.height() - frame.height() - toolbarHeight;
    // A picture fits only when strictly smaller than the work area less the frame and pinned
    // toolbar.
    const bool fitsWidth = width < maxWidth;
    const bool fitsHeight = height < maxHeight;
    int clientWidth = fitsWidth ? width : maxWidth;
    int clientHeight = fitsHeight ? height : maxHeight;
    // One overflowing direction adds a scroll bar's room to the other. For example, maxWidth 1900,
    // maxHeight 1000, picture 2560x900 gives 1900 x min(1000, 916).
    if (!fitsWidth && fitsHeight) clientHeight = std::min(maxHeight, height + barHeight);
    if (fitsWidth && !fitsHeight) clientWidth = std::min(maxWidth, width + barWidth);
    // A pinned toolbar shows all its buttons; a narrower picture is centred below it.
    if (toolbarHeight > 0)
      clientWidth = std::min(maxWidth, std::max(clientWidth, tbTools->sizeHint().width()));
    resize(clientWidth, clientHeight + toolbarHeight);
    const QSize outer = size() + frame;
    move(work.left() + std::max(0, (work.width() - outer.width()) / 2),
         work.top() + std::max(0, (work.height() - outer.height()) / 2));
  } else if (mode == kRenderModeStretch && !isFullScreen() && !isMaximized()) {
    // For example, a 1000-pixel-wide box and a 1600x900 picture give 1000 / 1.7778 = 562.5, which
    // std::lround makes 563.
    const double ratio = static_cast<double>(width) / height;
    const int boxHeight = static_cast<int>(std::lround(sbRender->width() / ratio));
    resize(this->width(), boxHeight + toolbarHeight);
  }
  UpdateView();
  FWaitOpening = true;
  RequestMonitors();
}

// Reloads an open panel so it shows the new flags. The overlay action is visible only with
// kFlagVideoOverlay set.
void TfmRender::OnChangeFlags() {
  if (OptionsPanelShown()) pnOptions->LoadPanelOptions(*FConnection);
  actOverlay->setVisible((FConnection->Settings()->Flags() & kFlagVideoOverlay) != 0);
}

void TfmRender::OnConnect() {
  CloseLogonBannerClock.start();
  RequestMonitors();
}

bool TfmRender::LoadingBannerShown() const {
  return lbLogonBanner->isVisible();
}

void TfmRender::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  UpdateView();
}

void TfmRender::PositionOverlays() {
  // Does nothing until lbLogonBanner exists.
  if (lbLogonBanner == nullptr) return;
  const QRect box = sbRender->geometry();
  lbLogonBanner->adjustSize();
  lbLogonBanner->move(box.center() - lbLogonBanner->rect().center());
  lbLogonBanner->raise();
  if (!FSpinToolbar) {
    tbTools->adjustSize();
    tbTools->move((width() - tbTools->width()) / 2, 0);
    tbTools->raise();
  }
  // The link strip is half the toolbar's hinted width, centred at the top and kLinkStripHeight
  // tall.
  const int stripWidth = tbTools->sizeHint().width() / 2;
  pnToolbarLink->setGeometry((width() - stripWidth) / 2, 0, stripWidth, kLinkStripHeight);
  pnToolbarLink->raise();
  // The panel is re-centred only while shown.
  if (pnOptions->isVisible()) {
    pnOptions->adjustSize();
    pnOptions->move(box.center() - pnOptions->rect().center());
    pnOptions->raise();
  }
}

// --- Toolbar.

void TfmRender::SetToolbarPinned(bool pinned) {
  // Re-setting the same state just reapplies the visibility.
  if (pinned == FSpinToolbar) {
    ApplyToolbarState();
    return;
  }
  FSpinToolbar = pinned;
  actPin->setChecked(pinned);
  auto* box = static_cast<QVBoxLayout*>(layout());
  const int toolbarHeight = tbTools->sizeHint().height();
  // The window is resized only when visible, windowed and with the toolbar enabled; otherwise only
  // the layout changes.
  const bool resizeWindow = isVisible() && !isFullScreen() && !isMaximized() && FEnableToolbar;
  if (pinned) {
    // Pinning puts the toolbar at the top of the layout. The window grows by its height and widens
    // to its hint, capped at the work area.
    box->insertWidget(0, tbTools);
    if (resizeWindow)
      resize(std::max(width(), std::min(tbTools->sizeHint().width(), WorkArea().width())),
             height() + toolbarHeight);
  } else {
    box->removeWidget(tbTools);
    // Unpinning shrinks the window, but never below its minimum height.
    if (resizeWindow) resize(width(), std::max(minimumHeight(), height() - toolbarHeight));
  }
  ApplyToolbarState();
}

// An unpinned toolbar is always hidden here; eventFilter shows it on hover.
void TfmRender::ApplyToolbarState() {
  if (tbTools == nullptr) return;
  // The strip stays while the toolbar is not shown pinned: the window menu, and with it
  // "Show toolbar", must stay in reach.
  if (FSpinToolbar) {
    tbTools->setVisible(FEnableToolbar);
  } else {
    tbTools->hide();
  }
  // The strip is shown whenever the toolbar is unpinned or disabled.
  pnToolbarLink->setVisible(!FSpinToolbar || !FEnableToolbar);
  actHideToolbar->setEnabled(FEnableToolbar);
  actShowToolbar->setChecked(FEnableToolbar);
  PositionOverlays();
}

}  // namespace qrv::gui
