// The callback listener's two tray icons, beside the console's own: one that blinks while
// servers wait for the operator's decision (a click shows the next request window), and one
// that tells of a server accepted without asking until it is clicked or its balloon is gone.
#pragma once

#include <QIcon>
#include <QObject>
#include <QSystemTrayIcon>
#include <QTimer>
#include <functional>
#include <vector>

namespace qrv::gui {

class CallbackTray final : public QObject {
  Q_OBJECT

 public:
  explicit CallbackTray(QObject* parent = nullptr);

  // Whether the desktop has a tray; tests stand in for one.
  std::function<bool()> trayAvailable;
  bool Available() const { return trayAvailable && trayAvailable(); }

  // A request waits: the request icon shows and blinks, with a balloon of the title and text.
  void RequestQueued(const QString& title, const QString& text);
  // No request waits any more: the request icon goes.
  void RequestsEmptied();
  // A server was accepted without asking: the notice icon shows with a balloon; its tooltip
  // is the title.
  void AcceptedAutomatically(const QString& title, const QString& text);

  QSystemTrayIcon* RequestIcon() { return &requestIcon_; }
  QSystemTrayIcon* AcceptedIcon() { return &acceptedIcon_; }
  // The pictures of the blinking request icon, and of the notice icon.
  static std::vector<QIcon> RequestFrames();
  static QIcon AcceptedPicture();

  // How long a balloon stays, and the notice icon with it.
  int balloonMilliseconds = 5000;

 Q_SIGNALS:
  // The request icon or its balloon was clicked.
  void requestClicked();

 private:
  void NextFrame();
  void HideAccepted();

  std::vector<QIcon> frames_;
  std::size_t frame_ = 0;
  QSystemTrayIcon requestIcon_;
  QSystemTrayIcon acceptedIcon_;
  QTimer blink_;
  QTimer acceptedShown_;
};

}  // namespace qrv::gui
