// TdmCallback: the console's callback listener on the Qt side. It owns the listener, answers
// its address-book questions on the GUI thread, keeps one hidden request window per queued
// decision and tells the shell what to show in the tray. Start-up creates it after the
// address book is loaded and calls Restart(); the options dialog's page asks for Restart()
// again when the callback options changed.
#pragma once

#include <QObject>
#include <QPointer>
#include <condition_variable>
#include <functional>
#include <list>
#include <memory>
#include <mutex>

#include "core/discovery/callback_listener.h"
#include "gui/discovery/callback_notify_window.h"
#include "gui/discovery/callback_tray.h"

namespace qrv::gui {

class ConsoleCore;
class GuiLanguage;

class TdmCallback final : public QObject, public ICallbackBook, public ICallbackNotices {
  Q_OBJECT

 public:
  // Servers connect from the network, so the listener takes every IPv4 address unless told
  // otherwise (tests keep it on loopback).
  TdmCallback(ConsoleCore& core, GuiLanguage& language, QWidget* mainWindow,
              std::string bindAddress = "0.0.0.0");
  ~TdmCallback() override;  // FModuleClosed: every decision ends, the listener stops

  // StartCallback when optUseCallback is set, StopCallback otherwise. Starting warns with
  // "dm_callback_port_already_use" and returns false when the port cannot be bound.
  bool Restart();
  // Gives the running listener the filter as the options store holds it now (its lists
  // are stored by the filter dialog's OK, its type by the options dialog's).
  void ApplyStoredFilter();
  void StopCallback();
  CallbackListener& Listener() { return *listener_; }

  // Shows a new entry's connection dialog (GUI thread); true on OK. Replaceable so a test
  // need not drive that modal dialog.
  std::function<bool(const ConnectionPtr& record)> editNewConnection;

  // Clicking the tray icon of waiting requests: shows the first request window still hidden.
  // Where the desktop has no tray, each request window shows as soon as it is queued.
  void ShowNextRequest();
  CallbackTray& Tray() { return tray_; }
  std::vector<TfmCallbackNotify*> RequestWindows() const;

  // --- ICallbackBook and ICallbackNotices, called on the listener's threads.
  std::shared_ptr<TQRVConnection> FindEntry(const std::string& internalId) override;
  std::shared_ptr<TQRVConnection> CreateCallbackConnection(
      const CallbackAnnouncement& announcement) override;
  void CallbackEntriesChanged() override;
  void AcceptedAutomatically(const std::string& caption, const std::string& peerAddress) override;

 Q_SIGNALS:
  // A request waits (the balloon's title and text, shown by the tray icon).
  void requestQueued(const QString& title, const QString& text);
  // The connection list must be repainted.
  void entriesChanged();

 private:
  // Runs f on the GUI thread and waits, unless the module is closing (then returns false).
  bool RunOnGuiThread(const std::function<void()>& f);
  void Queued(const std::shared_ptr<CallbackRequest>& request);

  ConsoleCore& core_;
  GuiLanguage& language_;
  QPointer<QWidget> mainWindow_;
  const std::string bindAddress_;
  std::unique_ptr<CallbackListener> listener_;
  std::list<QPointer<TfmCallbackNotify>> windows_;
  CallbackTray tray_;

  // Shared with the functions queued for the GUI thread, which may outlive a wait.
  struct Closing {
    std::mutex mutex;
    std::condition_variable changed;
    bool closed = false;
  };
  std::shared_ptr<Closing> closing_ = std::make_shared<Closing>();
};

}  // namespace qrv::gui
