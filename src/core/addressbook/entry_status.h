// How the connection list shows an entry's logon state: its list group and status picture,
// and whether its server runs an older version than this console. Pure functions of the
// state, so every window (and the CLI) shows the same thing.
#pragma once

#include <cstdint>

namespace qrv {

class TQRVConnection;

// This console's program and beta version; servers below it are outdated.
inline constexpr int kViewerVersion = 4120;
inline constexpr int kViewerBetaVersion = 0;

// The console's security level: servers demanding levels 1 to 3 are accepted. It is 3 on
// every platform the console is built for (AES-256 session keys are always available).
inline constexpr int kViewerSecurityLevel = 3;

// List groups of the connection list.
inline constexpr int kListGroupLoggedOn = 1;
inline constexpr int kListGroupOthers = 2;

// Pictures of the status image list, by their index in it. kThumbnail stands for the
// entry's own thumbnail (FAvatarIndex in the thumbnail list) instead of a status picture.
enum class EntryPicture : int {
  kOfflineManual = 0,    // neither server nor ICMP echo answered
  kOfflineAuto = 1,      // the same, for an entry with automatic logon
  kPingOnlyManual = 2,   // the host answers ICMP echo, but no server was found
  kPingOnlyAuto = 3,     //
  kReachableManual = 4,  // the server answered, not logged on
  kReachableAuto = 5,    //
  kLoggedOnManual = 6,   // logged on
  kLoggedOnAuto = 7,     //
  kLoggingOn = 8,        // a logon or status check is running
  kThumbnail = -1,
};

// The parts of an entry's state the list shows.
struct EntryState {
  bool logging = false;    // FLoggin
  bool connected = false;  // Connected
  bool loggedIn = false;   // LogedIn
  bool ping = false;       // FPing
  bool autoLogin = false;  // AutoLogin
  int avatarIndex = -1;    // FAvatarIndex; -1 = no thumbnail
};

struct EntryStatusView {
  int listGroup = kListGroupOthers;
  EntryPicture picture = EntryPicture::kOfflineManual;
  int thumbnailIndex = -1;  // the thumbnail to show when picture is kThumbnail, else -1
};

// A logon in progress shows the logging-on picture whatever else holds. A logged-on and
// connected entry is in list group 1 and shows its thumbnail when thumbnails are on and it
// has one, else the logged-on picture; every other entry is in list group 2 and shows
// "reachable" (Connected), "ping only" (FPing) or "offline". Each picture has an automatic-
// and a manual-logon variant, chosen by AutoLogin.
EntryStatusView ComputeEntryStatus(const EntryState& state, bool thumbnailsOn) noexcept;

// The state of a record, read from its atomic flags (any thread).
EntryState EntryStateOf(const TQRVConnection& record) noexcept;

// Whether a server whose logon reported this version record runs an older version than this
// console: a lower program version, or the same one with a lower beta version. A record
// that was never filled (inited false) is never outdated.
bool IsOutdatedServer(bool inited, int version, int betaVersion) noexcept;

// The same for a record, from the server version its last logon reported (0 = none yet).
bool IsOutdatedServer(const TQRVConnection& record) noexcept;

}  // namespace qrv
