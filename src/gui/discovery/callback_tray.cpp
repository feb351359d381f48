// The callback listener's tray icons.
#include "gui/discovery/callback_tray.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace qrv::gui {
namespace {

// Every picture is drawn on a 32 by 32 pixel square.
constexpr int kSize = 32;
// Each request frame stays this long before NextFrame swaps it, so with two frames the icon comes
// back to its first picture every 800 ms.
constexpr int kBlinkMilliseconds = 400;

// A round badge with an arrow coming in from the left: a server calling this console.
QPixmap CallingPicture(const QColor& badge, const QColor& arrow) {
  QPixmap pixmap(kSize, kSize);
  // The pixmap starts transparent, so only the badge and the arrow are opaque in the tray.
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(QColor(40, 40, 40), 1.5));
  painter.setBrush(badge);
  // The circle is inset by 1.5 on each side, making it 29 by 29, so its 1.5-wide outline is not
  // clipped at the pixmap's edges.
  painter.drawEllipse(QRectF(1.5, 1.5, kSize - 3, kSize - 3));
  // Seven points trace the arrow: a shaft from x 6 to 15 between y 13 and 19, then a head that
  // widens from y 7 to 25 and points at x 26, centred on y 16.
  QPainterPath path;
  path.moveTo(6, 13);
  path.lineTo(15, 13);
  path.lineTo(15, 7);
  path.lineTo(26, 16);
  path.lineTo(15, 25);
  path.lineTo(15, 19);
  path.lineTo(6, 19);
  path.closeSubpath();
  painter.setPen(Qt::NoPen);
  painter.setBrush(arrow);
  painter.drawPath(path);
  return pixmap;
}

}  // namespace

CallbackTray::CallbackTray(QObject* parent)
    : QObject(parent), frames_(RequestFrames()), requestIcon_(this), acceptedIcon_(this) {
  // By default this asks Qt whether a tray exists; Available treats an empty function as no tray.
  trayAvailable = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };
  requestIcon_.setIcon(frames_.front());
  acceptedIcon_.setIcon(AcceptedPicture());
  blink_.setInterval(kBlinkMilliseconds);
  connect(&blink_, &QTimer::timeout, this, &CallbackTray::NextFrame);
  // Single-shot and restarted by each AcceptedAutomatically, so the notice stays one balloon time
  // after the latest notice.
  acceptedShown_.setSingleShot(true);
  connect(&acceptedShown_, &QTimer::timeout, this, &CallbackTray::HideAccepted);

  connect(&requestIcon_, &QSystemTrayIcon::activated, this,
          [this](QSystemTrayIcon::ActivationReason reason) {
            // Only a click or a double click asks for a request; context-menu and middle clicks
            // are ignored.
            if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
              Q_EMIT requestClicked();
          });
  connect(&requestIcon_, &QSystemTrayIcon::messageClicked, this,
          [this] { Q_EMIT requestClicked(); });
  connect(&acceptedIcon_, &QSystemTrayIcon::activated, this, &CallbackTray::HideAccepted);
  connect(&acceptedIcon_, &QSystemTrayIcon::messageClicked, this, &CallbackTray::HideAccepted);
}

std::vector<QIcon> CallbackTray::RequestFrames() {
  return {QIcon(CallingPicture(QColor(255, 200, 40), QColor(30, 90, 200))),
          QIcon(CallingPicture(QColor(255, 240, 170), QColor(200, 40, 40)))};
}

QIcon CallbackTray::AcceptedPicture() {
  QPixmap pixmap = CallingPicture(QColor(120, 200, 110), QColor(255, 255, 255));
  return QIcon(pixmap);
}

void CallbackTray::RequestQueued(const QString& title, const QString& text) {
  if (!Available()) return;
  requestIcon_.setToolTip(title);
  requestIcon_.show();
  // A request that arrives while the icon already blinks keeps the current frame and timer and
  // only refreshes the tooltip and balloon; a fresh blink starts from frame 0.
  if (!blink_.isActive()) {
    frame_ = 0;
    requestIcon_.setIcon(frames_[frame_]);
    blink_.start();
  }
  requestIcon_.showMessage(title, text, QSystemTrayIcon::Information, balloonMilliseconds);
}

void CallbackTray::RequestsEmptied() {
  // There is no Available check here, since this only stops the timer and hides the icon.
  blink_.stop();
  requestIcon_.hide();
}

void CallbackTray::AcceptedAutomatically(const QString& title, const QString& text) {
  if (!Available()) return;
  acceptedIcon_.setToolTip(title);
  acceptedIcon_.show();
  acceptedIcon_.showMessage(title, text, QSystemTrayIcon::Information, balloonMilliseconds);
  acceptedShown_.start(balloonMilliseconds);
}

void CallbackTray::NextFrame() {
  // Wraps around the frames: with two frames the index runs 0, 1, 0, 1…
  frame_ = (frame_ + 1) % frames_.size();
  requestIcon_.setIcon(frames_[frame_]);
}

void CallbackTray::HideAccepted() {
  // Stopped here too, so a click before the timeout leaves no hide pending.
  acceptedShown_.stop();
  acceptedIcon_.hide();
}

}  // namespace qrv::gui
