// The main window and the servers: starting modes (logging on first where needed), the
// automatic logons, the keep-alive of logged-on entries, thumbnails, and the logon's
// questions to the user.
#include <QPointer>
#include <QStatusBar>

#include "core/base/log.h"
#include "gui/app/console_core.h"
#include "gui/app/logon_dialogs.h"
#include "gui/app/main_window.h"
#include "gui/app/mode_panel.h"
#include "gui/lang/gui_language.h"
#include "gui/shell/error_report.h"

namespace qrv::gui {
namespace {

// A thumbnail is asked only of this size and above (smaller ones are not worth a request).
constexpr int kSmallestRequestedThumbnail = 95;
// The first thumbnails come this soon after the thumbnail view is chosen; later ones at the
// interval of option 15.
constexpr std::chrono::seconds kFirstThumbnailDelay{10};
// Unanswered keep-alives after which the logon counts as lost.
constexpr int kMaxIdleCount = 3;

bool IsLoggedOn(const TQRVConnection& record) {
  return record.Connected && record.LogedIn;
}

}  // namespace

void TfmMain::InstallLogonHandlers() {
  LogonHandlers& handlers = core_.handlers;
  handlers.askPassword = [this](TQRVConnection& record) -> std::optional<PasswordAnswer> {
    std::optional<PasswordAnswer> answer = AskPassword(language_, record, this);
    // The service stores the answer in the record after this returns: save then.
    if (answer)
      QMetaObject::invokeMethod(
          this, [this] { Save(); }, Qt::QueuedConnection);
    return answer;
  };
  handlers.askAccount = [this](TQRVConnection& record) -> std::optional<AccountAnswer> {
    std::optional<AccountAnswer> answer = AskAccount(language_, record, this);
    if (answer)
      QMetaObject::invokeMethod(
          this, [this] { Save(); }, Qt::QueuedConnection);
    return answer;
  };
  handlers.startAction = [this](TQRVConnection& record, Mode mode) {
    StartAction(record.shared_from_this(), mode);
  };
  handlers.attemptEnded = [this](TQRVConnection& record) {
    model_.RefreshRecord(record);
    UpdateStatusLine();
    // A new logon shows its thumbnail at once rather than at the next tick of the timer.
    if (IsLoggedOn(record) && thumbnailTimer_.isActive() && model_.RowOf(record) >= 0 &&
        !model_.HasThumbnail(record.FInternalID))
      RequestThumbnail(record.shared_from_this(), core_.Options().ReadInt(kOptAvatarSize));
  };
}

void TfmMain::RegisterMode(Mode mode, ModeRegistry::Starter start) {
  modeRegistry_.Register(mode, std::move(start));
}

void TfmMain::StartAction(const ConnectionPtr& record, Mode mode) {
  if (!record) return;
  if (mode == Mode::kThumbnail) {
    RequestThumbnail(record, core_.Options().ReadInt(kOptAvatarSize));
    return;
  }
  try {
    // A mode without its window is offered nowhere; one that comes here anyway starts nothing.
    modeRegistry_.Start(mode, record);
  } catch (...) {
    // What failed is logged and shown, as for any error nobody handled.
    const ErrorReport report =
        ReportCurrentException(QStringLiteral("starting mode %1").arg(ToActionCode(mode)));
    Log(LogLevel::kError, (report.place + QStringLiteral(": ") + report.className +
                           QStringLiteral(": ") + report.message)
                              .toStdString());
    auto* window = new TfmErrorReport(report, this);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->open();
  }
}

void TfmMain::StartRemoteControl(std::optional<Mode> mode, const ConnectionPtr& record) {
  auto handle = [this, mode](const ConnectionPtr& entry) {
    // Remote Desktop needs no logon of ours.
    if (mode && (*mode == Mode::kRemoteDesktop || IsLoggedOn(*entry))) {
      StartAction(entry, *mode);
    } else if (!IsLoggedOn(*entry)) {
      entry->TryLogin(LogonRequest().NeedLogon(true).NextAction(mode).AllowInteract(true));
    }
  };
  if (record) {
    handle(record);
    return;
  }
  for (const ListRow& row : SelectedRows()) {
    if (row.kind == RowKind::kEntry) {
      handle(row.record);
    } else if (row.kind == RowKind::kGroup) {
      ChangeCurrentGroup(row.group->FGroupId);
      return;
    } else if (row.kind == RowKind::kUp) {
      const GroupPtr current = core_.Book().GetGroupById(core_.Book().CurrentGroupId());
      ChangeCurrentGroup(current ? current->FParentGroupId : std::string());
      return;
    }
  }
}

void TfmMain::AutoLoginVisibleConnections(bool relogonAll, bool includeManual) {
  for (const ConnectionPtr& record : ListedEntries()) {
    if (!record->Settings()->AutoLogin && !includeManual) continue;
    if (record->LogedIn && !relogonAll) continue;
    record->TryLogin(LogonRequest().NeedLogon(record->Settings()->AutoLogin));
  }
}

void TfmMain::ShowPassDlg(const ConnectionPtr& record) {
  if (!record) return;
  std::optional<PasswordAnswer> answer = AskPassword(language_, *record, this);
  if (!answer) return;
  record->Edit([&](ConnectionSettings& settings) {
    settings.SavePassword = answer->savePassword;
    settings.AutoLogin = answer->savePassword && answer->autoLogin;
    record->SetPassword(settings, answer->password);
  });
  Save();
  record->TryLogin(LogonRequest()
                       .NeedLogon(true)
                       .AllowInteract(true)
                       .Password(answer->password)
                       .UseCustomPassword(true));
}

void TfmMain::SetKeepAliveInterval(std::chrono::milliseconds interval) {
  keepAliveTimer_.setInterval(interval);
  if (keepAliveTimer_.isActive()) keepAliveTimer_.start();
}

void TfmMain::StatusCheck(const ConnectionPtr& record) {
  record->TryLogin(LogonRequest{});
}

void TfmMain::OnKeepAlive() {
  TQRVConnectionManager& book = core_.Book();
  IServerRequests& requests = core_.Requests();
  for (const ConnectionPtr& record : ListedEntries()) {
    if (book.ConnectionById(record->FConnectionID) != record) continue;  // deleted meanwhile
    if (record->IdleCount >= kMaxIdleCount) {
      // Three keep-alives went unanswered: the logon is lost, without a message.
      record->Connected = false;
      record->LogedIn = false;
      book.UpdateConnectionView(record);
    } else if (IsLoggedOn(*record)) {
      if (!requests.Available()) continue;
      ++record->IdleCount;
      QPointer<TfmMain> self(this);
      std::weak_ptr<TQRVConnection> weak = record;
      requests.SendKeepAlive(
          record,
          [weak] {
            if (auto entry = weak.lock()) entry->IdleCount = 0;
          },
          [self, weak] {
            // The status check that follows a failed request redraws the entry.
            if (auto entry = weak.lock(); entry && self) self->model_.RefreshRecord(*entry);
          });
    } else if (const auto settings = record->Settings();
               settings->AutoLogin && settings->SavePassword && record->Connected) {
      StatusCheck(record);
    }
  }
  if (++book.FIdleNotConnected >= 2) {
    book.FIdleNotConnected = 0;
    AutoLoginVisibleConnections(false, false);
  }
}

void TfmMain::StartThumbnailTimer() {
  const int interval = core_.Options().ReadInt(kOptAvatarUpdateInterval);
  if (model_.Style() != ListStyle::kThumbnails || interval <= 0) {
    thumbnailTimer_.stop();
    return;
  }
  thumbnailTimer_.setInterval(kFirstThumbnailDelay);
  thumbnailTimer_.start();
}

void TfmMain::OnThumbnailTick() {
  UpdateAvatars();
  const int interval = core_.Options().ReadInt(kOptAvatarUpdateInterval);
  if (interval <= 0) {
    thumbnailTimer_.stop();
    return;
  }
  thumbnailTimer_.setInterval(std::chrono::seconds(interval));
}

void TfmMain::UpdateAvatars() {
  const int size = core_.Options().ReadInt(kOptAvatarSize);
  for (const ConnectionPtr& record : ListedEntries())
    RequestThumbnail(record, size);
}

void TfmMain::RequestThumbnail(const ConnectionPtr& record, int size) {
  if (!IsLoggedOn(*record) || size < kSmallestRequestedThumbnail) return;
  if (!core_.Requests().Available()) return;
  QPointer<TfmMain> self(this);
  std::weak_ptr<TQRVConnection> weak = record;
  core_.Requests().RequestThumbnail(
      record, size,
      [self, weak, size](const QImage& picture) {
        auto entry = weak.lock();
        if (!entry || !self) return;
        // Dropped when the thumbnail size changed since the request.
        if (size != self->model_.ThumbnailSize()) return;
        self->model_.SetThumbnail(entry->FInternalID, picture);
        self->model_.RefreshRecord(*entry);
      },
      [self, weak] {
        if (auto entry = weak.lock(); entry && self) self->model_.RefreshRecord(*entry);
      });
}

}  // namespace qrv::gui
