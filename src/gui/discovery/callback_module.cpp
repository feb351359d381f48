// The callback listener on the Qt side.
#include "gui/discovery/callback_module.h"

#include <QMessageBox>
#include <QWidget>

#include "core/addressbook/option_table.h"
#include "core/base/error.h"
#include "core/discovery/callback_options.h"
#include "gui/app/connection_dialog.h"
#include "gui/app/console_core.h"
#include "gui/lang/gui_language.h"

namespace qrv::gui {

// The main window is the QObject parent, so Qt destroys the module with that window.
TdmCallback::TdmCallback(ConsoleCore& core, GuiLanguage& language, QWidget* mainWindow,
                         std::string bindAddress)
    : QObject(mainWindow),
      core_(core),
      language_(language),
      mainWindow_(mainWindow),
      bindAddress_(std::move(bindAddress)) {
  // Default for new callback entries: a modal connection dialog on the unsaved record; only OK
  // lets CreateCallbackConnection add it to the book.
  editNewConnection = [this](const ConnectionPtr& record) {
    TfmConnectionOptions dialog(language_, record, core_.Book().Connections(), mainWindow_);
    return dialog.exec() == QDialog::Accepted;
  };
  // The module serves the listener both as address book and as notice sink, so those calls arrive
  // on the listener's threads.
  listener_ = std::make_unique<CallbackListener>(CallbackListenerOptionsFrom(core_.Options()),
                                                 *this, *this);
  // Queue callbacks fire on listener threads; each is posted to this object's thread so windows
  // and tray are touched only there, and the shared_ptr capture keeps the request alive until
  // then.
  listener_->Requests().onAdded = [this](const std::shared_ptr<CallbackRequest>& request) {
    QMetaObject::invokeMethod(
        this, [this, request] { Queued(request); }, Qt::QueuedConnection);
  };
  listener_->Requests().onEmptied = [this] {
    QMetaObject::invokeMethod(
        this, [this] { tray_.RequestsEmptied(); }, Qt::QueuedConnection);
  };
  connect(&tray_, &CallbackTray::requestClicked, this, &TdmCallback::ShowNextRequest);
}

// Stopping first closes the windows and releases any listener thread waiting in RunOnGuiThread;
// windows still alive are then scheduled for deletion.
TdmCallback::~TdmCallback() {
  StopCallback();
  for (const auto& window : windows_) {
    if (window) window->deleteLater();
  }
}

bool TdmCallback::Restart() {
  // Callback switched off counts as success, since nothing has to be bound.
  if (!CallbackWanted(core_.Options())) {
    StopCallback();
    return true;
  }
  // StopCallback leaves closed set; it is cleared here so RunOnGuiThread works again for the new
  // run.
  StopCallback();
  {
    std::scoped_lock lock(closing_->mutex);
    closing_->closed = false;
  }
  CallbackListenerOptions options = CallbackListenerOptionsFrom(core_.Options());
  // The constructor's bind address replaces whatever CallbackListenerOptionsFrom produced.
  options.bindAddress = bindAddress_;
  listener_->SetOptions(options);
  try {
    // A failed bind arrives as Error; the operator is warned with the port and the caller gets
    // false.
    listener_->StartCallback();
  } catch (const Error&) {
    QMessageBox::warning(mainWindow_, QString(),
                         language_.Format("dm_callback_port_already_use", int{options.port}));
    return false;
  }
  return true;
}

void TdmCallback::ApplyStoredFilter() {
  // Only the filter is handed over; port and running state are not touched.
  listener_->SetFilter(CallbackListenerOptionsFrom(core_.Options()).filter);
}

void TdmCallback::StopCallback() {
  // The decisions of open request windows end with the listener.
  for (const auto& window : windows_) {
    // For a shown window QDialog turns the close into a reject, which done() passes to the queue.
    if (window) window->close();
  }
  {
    // Decisions waiting for the GUI thread give up, so stopping (on that thread) never
    // waits for itself.
    std::scoped_lock lock(closing_->mutex);
    // Set under the mutex so a waiter cannot miss it between testing its predicate and sleeping.
    closing_->closed = true;
  }
  closing_->changed.notify_all();
  // The listener stops only after every wait in RunOnGuiThread has been released.
  listener_->StopCallback();
}

bool TdmCallback::RunOnGuiThread(const std::function<void()>& f) {
  // The flag lives in a shared_ptr because the posted call may run after this function already
  // returned false.
  struct Call {
    bool done = false;
  };
  auto call = std::make_shared<Call>();
  auto closing = closing_;
  QMetaObject::invokeMethod(
      this,
      [closing, call, f] {
        {
          std::scoped_lock lock(closing->mutex);
          // A call arriving after StopCallback skips f, matching the false its waiter already
          // returned.
          if (closing->closed) return;
        }
        // f runs without the mutex, so it may run modal dialogs or call StopCallback without
        // deadlocking.
        f();
        std::scoped_lock lock(closing->mutex);
        call->done = true;
        closing->changed.notify_all();
      },
      Qt::QueuedConnection);
  std::unique_lock lock(closing->mutex);
  // Wakes when f has finished or closing began; called on the GUI thread itself it would block the
  // loop that must run f.
  closing->changed.wait(lock, [&] { return call->done || closing->closed; });
  return call->done;
}

std::shared_ptr<TQRVConnection> TdmCallback::FindEntry(const std::string& internalId) {
  return core_.Book().FindByInternalId(internalId);  // safe from any thread
}

std::shared_ptr<TQRVConnection> TdmCallback::CreateCallbackConnection(
    const CallbackAnnouncement& announcement) {
  // Stays null when the module is closing or the operator cancels the dialog; the listener then
  // receives null.
  std::shared_ptr<TQRVConnection> created;
  RunOnGuiThread([&] {
    TQRVConnectionManager& book = core_.Book();
    // The record is prefilled so the operator edits defaults with the peer's address, the
    // configured port, the current group and a placeholder caption.
    auto record = book.NewConnection();
    record->Edit([&](ConnectionSettings& settings) {
      settings.ResetDefaultOptions(core_.Options());
      settings.PeerHost = announcement.peerAddress;
      settings.FPort = core_.Options().ReadInt(kOptPort);
      settings.FParentGroupId = book.CurrentGroupId();
      settings.Caption = "--";
    });
    if (!editNewConnection(record)) return;
    // Added and saved only after OK; the save result is ignored and the signal repaints the list.
    book.AddConnection(record);
    (void)book.SaveConnections();
    Q_EMIT entriesChanged();
    created = record;
  });
  return created;
}

void TdmCallback::CallbackEntriesChanged() {
  // Runs on a listener thread; saving and the repaint are posted to the GUI thread and not waited
  // for.
  QMetaObject::invokeMethod(
      this,
      [this] {
        (void)core_.Book().SaveConnections();
        Q_EMIT entriesChanged();
      },
      Qt::QueuedConnection);
}

void TdmCallback::AcceptedAutomatically(const std::string& caption,
                                        const std::string& peerAddress) {
  // The strings are captured by value because this call returns before the posted lambda runs.
  QMetaObject::invokeMethod(
      this,
      [this, caption, peerAddress] {
        tray_.AcceptedAutomatically(language_.Format("dm_callback_accepted_automaticly", caption),
                                    language_.Format("fm_callback_notify_ip", peerAddress));
      },
      Qt::QueuedConnection);
}

void TdmCallback::Queued(const std::shared_ptr<CallbackRequest>& request) {
  // The post may arrive after the request was answered or withdrawn; then no window is made.
  if (!listener_->Requests().Contains(request)) return;  // answered or withdrawn meanwhile
  // The window starts hidden; ShowNextRequest shows it, at once without a tray or later on a tray
  // click.
  auto* window = new TfmCallbackNotify(language_, listener_->Requests(), request, mainWindow_);
  windows_.emplace_back(window);
  QStringList lines;
  for (const std::string& line : request->Announcement().lines)
    lines << QString::fromStdString(line);
  const QString title = language_.Text("dm_callback_new_connection");
  const QString text = lines.join(u'\n');
  if (tray_.Available())
    tray_.RequestQueued(title, text);
  else
    ShowNextRequest();  // nothing else could reach the window
  Q_EMIT requestQueued(title, text);
}

void TdmCallback::ShowNextRequest() {
  // Windows freed on close are dropped first so the loop dereferences only live ones; hidden
  // windows are shown in queue order.
  windows_.remove_if([](const QPointer<TfmCallbackNotify>& window) { return window.isNull(); });
  for (const auto& window : windows_) {
    if (!window->isVisible()) {
      window->show();
      window->raise();
      return;
    }
  }
}

// Only windows still alive are returned, in queue order.
std::vector<TfmCallbackNotify*> TdmCallback::RequestWindows() const {
  std::vector<TfmCallbackNotify*> result;
  for (const auto& window : windows_) {
    if (window) result.push_back(window.data());
  }
  return result;
}

}  // namespace qrv::gui
