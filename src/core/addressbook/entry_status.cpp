// The connection list's view of an entry's logon state.
#include "core/addressbook/entry_status.h"

#include "core/addressbook/connection.h"
#include "core/addressbook/version_record.h"

namespace qrv {
namespace {

EntryPicture Variant(bool autoLogin, EntryPicture manual, EntryPicture automatic) noexcept {
  return autoLogin ? automatic : manual;
}

}  // namespace

EntryStatusView ComputeEntryStatus(const EntryState& state, bool thumbnailsOn) noexcept {
  EntryStatusView view;
  if (state.loggedIn && state.connected) {
    view.listGroup = kListGroupLoggedOn;
    if (thumbnailsOn && state.avatarIndex >= 0) {
      view.picture = EntryPicture::kThumbnail;
      view.thumbnailIndex = state.avatarIndex;
    } else {
      view.picture =
          Variant(state.autoLogin, EntryPicture::kLoggedOnManual, EntryPicture::kLoggedOnAuto);
    }
  } else {
    view.listGroup = kListGroupOthers;
    if (state.connected) {
      view.picture =
          Variant(state.autoLogin, EntryPicture::kReachableManual, EntryPicture::kReachableAuto);
    } else if (state.ping) {
      view.picture =
          Variant(state.autoLogin, EntryPicture::kPingOnlyManual, EntryPicture::kPingOnlyAuto);
    } else {
      view.picture =
          Variant(state.autoLogin, EntryPicture::kOfflineManual, EntryPicture::kOfflineAuto);
    }
  }
  if (state.logging) {
    // The list group stays where the last known state put the entry; only the picture says
    // that a logon is running.
    view.picture = EntryPicture::kLoggingOn;
    view.thumbnailIndex = -1;
  }
  return view;
}

EntryState EntryStateOf(const TQRVConnection& record) noexcept {
  EntryState state;
  state.logging = record.FLoggin;
  state.connected = record.Connected;
  state.loggedIn = record.LogedIn;
  state.ping = record.FPing;
  state.autoLogin = record.Settings()->AutoLogin;
  state.avatarIndex = record.FAvatarIndex;
  return state;
}

bool IsOutdatedServer(bool inited, int version, int betaVersion) noexcept {
  if (!inited) return false;
  return version < kConsoleVersion.version ||
         (version == kConsoleVersion.version && betaVersion < kConsoleVersion.betaVersion);
}

bool IsOutdatedServer(const TQRVConnection& record) {
  // Inited and the values are read under the record's own lock, each once; a logon that
  // fills the record meanwhile is seen on the next redraw.
  const bool inited = record.FVersion.Inited();
  const VersionValues values = record.FVersion.Get();
  return IsOutdatedServer(inited, values.version, values.betaVersion);
}

}  // namespace qrv
