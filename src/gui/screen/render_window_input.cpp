// The remote screen window's input: keys and hot keys, the system key combinations kept from
// the local desktop, edge scrolling, the keyboard grab, pause on minimise and the options
// panel.
#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QKeyEvent>
#include <QScrollBar>
#include <algorithm>
#include <utility>
#include <vector>

#include "core/screen/render.h"
#include "core/screen/render_thread.h"
#include "core/screen/view_layout.h"
#include "core/screen/virtual_keys.h"
#include "gui/screen/render_options_panel.h"
#include "gui/screen/render_panel.h"
#include "gui/screen/render_window.h"

namespace qrv::gui {
namespace {

// The options panel keeps this much of the window around it.
constexpr int kOptionsPanelMargin = 50;

}  // namespace

// Nothing reaches the server while the window closes or the options panel is open. Hook codes take
// priority over ordinary keys. On a press, hotKeyTaken_ is cleared before each key, so a hot key
// matched by OnHotKey during that key's KeyDownHandler keeps only that key out of keysDown_.
void TfmRender::OnPanelKey(QKeyEvent* event, bool press) {
  if (FClosing || OptionsPanelShown()) return;
  const HookCode hook = HookCodeOf(*event, press);
  if (hook != kHookNone) {
    HandleHookCode(hook);
    return;
  }
  const std::vector<std::uint32_t> keys = VirtualKeysOf(*event);
  if (keys.empty()) return;
  const unsigned shift = ShiftStateOf(event->modifiers());
  if (press) {
    for (const std::uint32_t key : keys) {
      hotKeyTaken_ = false;
      FRender->KeyDownHandler(key, shift);
      // keysDown_ holds each key at most once, so a repeated press adds no second entry that would
      // later need its own release.
      if (!hotKeyTaken_ && std::find(keysDown_.begin(), keysDown_.end(), key) == keysDown_.end())
        keysDown_.push_back(key);
    }
    return;
  }
  // Auto-repeat gives a release before every repeated press: only the last one counts.
  if (event->isAutoRepeat()) return;
  // Only a press that went to the server gets its release.
  for (auto key = keys.rbegin(); key != keys.rend(); ++key) {
    // Keys are released in reverse of the event's order. std::erase returns the number removed, so
    // only a key recorded as down produces a KeyUpHandler call; a hot key or a key already dropped
    // sends nothing.
    if (std::erase(keysDown_, *key) > 0) FRender->KeyUpHandler(*key, shift);
  }
}

// std::exchange empties keysDown_ before any release is sent. Releases go newest first with no
// shift state. For example, down [Ctrl, A] sends A up, then Ctrl up.
void TfmRender::ReleaseKeysDown() {
  const std::vector<std::uint32_t> down = std::exchange(keysDown_, {});
  for (auto key = down.rbegin(); key != down.rend(); ++key)
    FRender->KeyUpHandler(*key, 0);
}

// Hot keys are tried in a fixed order and the first match wins. On a match, the caller's key is
// zeroed through the reference and hotKeyTaken_ is set. With no match, both are left untouched.
void TfmRender::OnHotKey(std::uint32_t& virtualKey, unsigned shift) {
  if (FHotkeyViewMode.Matches(virtualKey, shift)) {
    // Cycles through modes 1 to kRenderModeStretch, wrapping the last back to 1. For example, with
    // stretch as mode 3: 3 % 3 + 1 = 1, and 1 % 3 + 1 = 2.
    FRednerMode = FRednerMode % kRenderModeStretch + 1;
    SetViewMode(FRednerMode);
  } else if (FHotkeyCAD.Matches(virtualKey, shift)) {
    // The work for this hot key is done when CADClock fires, not here.
    CADClock.start();
  } else if (FHotkeyShowProperties.Matches(virtualKey, shift)) {
    // Ctrl is down on the server: it must not stay so while the panel is open.
    if (FConnection->FullControl) FRender->AddEvent(KeyEvent(kVkControl, kKeyRelease));
    // Dropping Ctrl from keysDown_ stops a later release or ReleaseKeysDown from sending a second
    // Ctrl release.
    std::erase(keysDown_, kVkControl);
    if (OptionsPanelShown()) {
      CloseOptionsPanel();
    } else {
      ShowOptionsPanel();
    }
  } else if (FHotkeyPause.Matches(virtualKey, shift)) {
    SetPaused(!Paused());
  } else if (FHotkeyWindowMenu.Matches(virtualKey, shift)) {
    // The menu takes the focus: the modifiers held for the hot key are released then.
    QMetaObject::invokeMethod(this, &TfmRender::ShowWindowMenu, Qt::QueuedConnection);
  } else {
    // No hot key matched: the key goes on to the server unchanged.
    return;
  }
  hotKeyTaken_ = true;
  virtualKey = 0;
}

// The Win keys get separate press and release codes. Alt+Tab, Ctrl+Esc and Alt+Esc each send only
// a KeyDownHandler call with their modifier as the shift state. Unknown codes are ignored.
void TfmRender::HandleHookCode(int code) {
  switch (code) {
    case kHookAltTab:
      FRender->KeyDownHandler(kVkTab, kShiftAlt);
      break;
    case kHookLeftWinDown:
      FRender->KeyDownHandler(kVkLWin, 0);
      break;
    case kHookLeftWinUp:
      FRender->KeyUpHandler(kVkLWin, 0);
      break;
    case kHookRightWinDown:
      // The right Win key is sent as the code just after kVkLWin.
      FRender->KeyDownHandler(kVkLWin + 1, 0);
      break;
    case kHookRightWinUp:
      FRender->KeyUpHandler(kVkLWin + 1, 0);
      break;
    case kHookCtrlEsc:
      FRender->KeyDownHandler(kVkEscape, kShiftCtrl);
      break;
    case kHookAltEsc:
      FRender->KeyDownHandler(kVkEscape, kShiftAlt);
      break;
    default:
      break;
  }
}

// Maps the panel point into viewport coordinates and passes the scroll bars' state to the layout
// function qrv::EdgeScroll. Its returned lastX/lastY are kept in FLastX/FLastY, so each call sees
// the previous pointer position.
void TfmRender::EdgeScroll(const QPoint& panelPoint) {
  const std::shared_ptr<const ConnectionSettings> settings = FConnection->Settings();
  // FWaitOpening is set by OnChangeResolution, so edge scrolling starts only once a picture size
  // is known.
  if (!settings->FAdvMouseScroll || settings->RenderMode != kRenderModeNormal || !FWaitOpening)
    return;
  QWidget* box = sbRender->viewport();
  QScrollBar* horizontal = sbRender->horizontalScrollBar();
  QScrollBar* vertical = sbRender->verticalScrollBar();
  const QPoint point = pnRender->mapTo(box, panelPoint);
  EdgeScrollInput input;
  input.x = point.x();
  input.y = point.y();
  input.boxWidth = box->width();
  input.boxHeight = box->height();
  input.horizontalBar = horizontal->isVisible();
  input.verticalBar = vertical->isVisible();
  input.scrollX = horizontal->value();
  input.scrollY = vertical->value();
  input.maxScrollX = horizontal->maximum();
  input.maxScrollY = vertical->maximum();
  input.lastX = FLastX;
  input.lastY = FLastY;
  const EdgeScrollStep step = qrv::EdgeScroll(input);
  FLastX = step.lastX;
  FLastY = step.lastY;
  if (step.scrollByX != 0) horizontal->setValue(horizontal->value() + step.scrollByX);
  if (step.scrollByY != 0) vertical->setValue(vertical->value() + step.scrollByY);
  // The pointer position comes back in viewport coordinates and must be mapped to global ones for
  // QCursor.
  if (step.movePointer) QCursor::setPos(box->mapToGlobal(QPoint(step.pointerX, step.pointerY)));
}

// Called on activation changes and whenever the options panel opens or closes, so the grab follows
// those states.
void TfmRender::UpdateKeyboardGrab() {
  // The keyboard belongs to the remote computer while this window is active and its options
  // panel is closed: system combinations then reach the window instead of the desktop.
  if (!FClosing && isActiveWindow() && !OptionsPanelShown() && !errorShown_) {
    pnRender->grabKeyboard();
  } else {
    pnRender->releaseKeyboard();
  }
}

// The base class handler runs after both branches, for every event type.
void TfmRender::changeEvent(QEvent* event) {
  if (event->type() == QEvent::ActivationChange) {
    if (isActiveWindow()) FRender->MouseActivateHandler();
    UpdateKeyboardGrab();
  } else if (event->type() == QEvent::WindowStateChange) {
    OnWindowStateChange(static_cast<QWindowStateChangeEvent*>(event)->oldState());
  }
  QWidget::changeEvent(event);
}

// Pauses on minimise and remembers the earlier pause state. On restore, it unpauses only if the
// stream was not paused before. wasMinimized_ makes repeated state events with the same minimised
// state do nothing.
void TfmRender::OnWindowStateChange(Qt::WindowStates /*oldState*/) {
  const bool minimized = (windowState() & Qt::WindowMinimized) != 0;
  if (minimized && !wasMinimized_) {
    wasMinimized_ = true;
    FOldPauseState = Paused();
    if (!FOldPauseState) SetPaused(true);
  } else if (!minimized && wasMinimized_) {
    wasMinimized_ = false;
    // A stream the user paused before minimising stays paused after restore.
    if (!FOldPauseState && Paused()) SetPaused(false);
  }
}

// Every event still reaches QWidget::eventFilter, except a press or context menu on the link
// strip, which is consumed.
bool TfmRender::eventFilter(QObject* watched, QEvent* event) {
  if (watched == sbRender->viewport() && event->type() == QEvent::Resize && !FClosing) {
    // Laid out after the viewport has its size; posted so that scroll bars settle first.
    QMetaObject::invokeMethod(this, &TfmRender::UpdateView, Qt::QueuedConnection);
  }
  // The link strip opens the window menu on any button or context-menu request.
  if (watched == pnToolbarLink &&
      (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::ContextMenu)) {
    ShowWindowMenu();
    return true;
  }
  // Hovering the strip shows the floating toolbar, and leaving the toolbar starts
  // clockCheckToolbarState. Neither applies while the toolbar is pinned.
  if (watched == pnToolbarLink && event->type() == QEvent::Enter && !FSpinToolbar &&
      FEnableToolbar) {
    tbTools->show();
    PositionOverlays();
    clockCheckToolbarState.start();
  } else if (watched == tbTools && event->type() == QEvent::Leave && !FSpinToolbar) {
    clockCheckToolbarState.start();
  }
  return QWidget::eventFilter(watched, event);
}

void TfmRender::ShowWindowMenu() {
  if (FClosing) return;
  // With the strip hidden, the menu opens at the top centre of the window.
  const QRect strip =
      pnToolbarLink->isVisible() ? pnToolbarLink->geometry() : QRect(width() / 2, 0, 0, 0);
  // QRect::bottom() is inclusive, so +1 places the menu just below the strip.
  pmTitle->popup(mapToGlobal(QPoint(strip.left(), strip.bottom() + 1)));
}

// --- Pause.

bool TfmRender::Paused() const {
  return FRenderThread && FRenderThread->Paused();
}

// Without a render thread, the action is only unchecked and nothing else changes.
void TfmRender::SetPaused(bool paused) {
  if (!FRenderThread) {
    actPause->setChecked(false);
    return;
  }
  FRenderThread->SetPaused(paused);
  actPause->setChecked(paused);
  UpdateCaption();
}

// --- The options panel.

bool TfmRender::OptionsPanelShown() const {
  return pnOptions->isVisible();
}

// The minimum window size becomes the panel plus the frame plus a margin. For example, a 400x300
// panel with a 10x30 frame gives 460x380.
void TfmRender::ShowOptionsPanel() {
  if (OptionsPanelShown()) return;
  FRender->FDisableInput = true;
  pnOptions->LoadPanelOptions(*FConnection);
  pnOptions->adjustSize();
  const QSize frame = frameGeometry().size() - geometry().size();
  setMinimumSize(pnOptions->size() + frame + QSize(kOptionsPanelMargin, kOptionsPanelMargin));
  // The panel must be visible before PositionOverlays, which places pnOptions only when it is
  // shown.
  pnOptions->show();
  PositionOverlays();
  pnOptions->setFocus(Qt::OtherFocusReason);
  // OptionsPanelShown is now true, so this releases the keyboard grab.
  UpdateKeyboardGrab();
}

// Has no already-closed check: the minimum size resets to 64x64 and input is re-enabled each time.
void TfmRender::CloseOptionsPanel() {
  setMinimumSize(64, 64);
  FRender->FDisableInput = false;
  pnOptions->hide();
  pnRender->setFocus(Qt::OtherFocusReason);
  // The panel is hidden first, so this takes the keyboard grab back.
  UpdateKeyboardGrab();
}

void TfmRender::ApplySettings() {
  RenderOptionsPanel& panel = *pnOptions;
  TQRVConnection& connection = *FConnection;
  if (panel.cbBlankScreen->isChecked()) SendBlankScreenText();

  // Read before the edit, so the pixel format is renegotiated only when the depth really changes.
  const int oldColorDepth = connection.Settings()->ColorDepth;
  // A slider at 0 forces the CPU settings through even when the panel records no change.
  const bool cpuUsageChanged = panel.FCPUUsageChanged || panel.tbCPUUsage->value() == 0;
  // One edit: the render calls below send what the published settings hold.
  connection.Edit([&](ConnectionSettings& settings) {
    settings.ColorDepth = panel.ChosenColorDepth();
    settings.FAdvMouseScroll = panel.cbAdvScroll->isChecked();
    settings.ConstProportions = panel.cbConstProportions->isChecked();
    settings.FChacheMode = panel.ChosenCacheMode();
    settings.SetFlags(panel.ChosenFlags(settings.Flags()));
    settings.FDisableDnD = panel.cbDisableDnD->isChecked();
    if (cpuUsageChanged) {
      // Inverts the slider: 0 gives 3, and 3 gives 0.
      settings.CPUUsage = 3 - panel.tbCPUUsage->value();
      settings.FFPS = panel.ChosenFps();
    }
    settings.FLocalCursorMode = panel.ChosenLocalCursor();
    settings.FRemoteCursorMode = panel.ChosenRemoteCursor();
  });
  // FullControl is taken from the action after it has been synced with the checkbox.
  actFullControl->setChecked(panel.cbFullControlCheckbox->isChecked());
  connection.FullControl = actFullControl->isChecked();

  FRender->UpdateFlags();

  if (connection.Settings()->ColorDepth != oldColorDepth) FRender->SetNewPixelFormat(true);

  if (cpuUsageChanged) {
    FRender->UpdateCPUUsage();
    panel.FCPUUsageChanged = false;
  }

  pnRender->SetLocalCursorMode(connection.Settings()->FLocalCursorMode, connection.FullControl);

  SetViewMode(panel.ChosenRenderMode());

  // Lock is checked only when both blank screen and lock control are ticked.
  actLock->setChecked(panel.cbBlankScreen->isChecked() && panel.cbLockControl->isChecked());
  SendChacheMode();
  // The panel's close button is shown only in full-screen mode.
  panel.sbClose->setVisible(connection.Settings()->RenderMode == kRenderModeFullScreen);
}

void TfmRender::SendChacheMode() {
  FRender->SendChacheMode();
}

}  // namespace qrv::gui
