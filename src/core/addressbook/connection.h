// TQRVConnection: one address-book entry — how to reach and log on to a server, the viewing
// preferences its windows apply, and the live state of its logon.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/addressbook/record_services.h"
#include "core/addressbook/version_record.h"
#include "core/wire/session_key.h"

namespace qrv {

class OptionsStore;
class PasswordCipher;

// Bits of FFlags: how the server behaves while its screen is viewed.
enum ConnectionFlag : std::uint32_t {
  kFlagBlankScreen = 1,          // blank the server's screen
  kFlagLockInput = 2,            // lock the server's mouse and keyboard
  kFlagCaptureLayered = 4,       // capture alpha-blended (layered) windows
  kFlagVideoOverlay = 8,         // set by the render session from the server's answer only
  kFlagDisableComposition = 16,  // switch the server's desktop composition off
  kFlagRemoveWallpaper = 32,     // remove the server's wallpaper
  kFlagLockOnSessionEnd = 64,    // lock the server's workstation when the session ends
};

// The pixel-format ordinal (ColorDepth) for a colour depth in bits as option 2 holds it:
// 1 -> 1, 4 -> 2, 8 -> 3, 16 -> 5, 24 -> 6, anything else (15 and 32 included) -> 4.
int ColorDepthFromBits(int bits) noexcept;

// What an entry stores and the operator edits: how to reach and log on to its server, and the
// viewing preferences its windows apply. A record publishes its settings as an immutable
// value, replaced whole (TQRVConnection::Publish / Edit); any thread reads the value it took
// (TQRVConnection::Settings) without a lock, and a torn read cannot happen. The names are
// those of the address book's fields.
struct ConnectionSettings {
  std::string Caption;
  std::string PeerHost;          // host name or address the viewer connects to
  int FPort = 0;                 // server port ("Port"); option 20 after ResetDefaultOptions
  std::string FCascadeHost;      // FInternalID of the entry that relays ("CascadeHost")
  std::string FPassword;         // encrypted form only ("Pwd"); see TQRVConnection::SetPassword
  bool FAdvMouseScroll = false;  // "AdvMouseSroll"
  int FChacheMode = 0;           // network usage: 0 standard, 1 economy ("ChacheMode")
  int FRemoteCursorMode = 0;     // 0 in view-only mode, 1 always, 2 never
  int FLocalCursorMode = 0;      // 0 remote shape, 1 a dot, 2 the standard arrow
  int FFPS = 0;                  // frame rate asked of the server, 1 to 25 ("fps")
  bool FAllowCallback = false;   // "allow_callback"
  // The addresses whose callback the operator accepted for this entry: with FAllowCallback,
  // a later callback from one of them is accepted without asking ("callback_addresses").
  std::vector<std::string> FCallbackAddresses;
  std::string FDomainList;                    // comma text ("DomainList")
  std::string FLoginList;                     // comma text ("LoginList")
  std::string FParentGroupId;                 // group holding the entry; empty = top level
  std::vector<std::string> FBlankScreenList;  // ";"-delimited as "blank_screen_text"
  bool FLockOnDisconnect = false;             // "lock_on_disconnect"
  int FDisplayIndex = -1;                     // remote monitor shown; -1 = all ("display_index")
  bool FDisableDnD = false;                   // "disable_dnd"
  int FRdpScreenHeight = 600;
  std::string FRdpPassword;  // Base64-encoded in the address book
  std::string FRdpUser;
  int FRdpScreenWidth = 800;
  bool FRdpSavePassword = false;
  bool FRdpFullScreen = false;
  int FRdpColorMode = 16;
  bool FRdpThemes = false;
  bool FRdpAllowAnimation = false;
  bool FRdpBitmapCaching = false;
  bool FRdpDesktopBackground = false;
  bool FRdpShowWindowContent = false;
  int FRdpPort = 3389;
  bool FRdpStretch = false;
  int FWindowHeight = 0;  // last rectangle of the entry's remote-screen window
  int FWindowWidth = 0;
  int FWindowTop = 0;
  int FWindowLeft = 0;
  int RenderMode = 0;             // 1 normal, 2 full screen, 3 stretched; option 1
  int CPUUsage = 0;               // 0 low, 1 normal, 2 high, 3 governed by FFPS
  bool ConstProportions = false;  // keep the aspect ratio when stretched
  bool AutoLogin = false;         // log on with the saved password ("AutoLogin")
  bool SavePassword = false;      // keep the password ("SavePass")
  int ColorDepth = 0;             // pixel-format ordinal, see ColorDepthFromBits

  // Copies the current option values: FPort (20), RenderMode (1), CPUUsage (19), ColorDepth
  // (2, mapped), FFPS (59), FAdvMouseScroll (22), ConstProportions (3), flags (21, through
  // SetFlags), FAllowCallback (56), FLockOnDisconnect (69), FLocalCursorMode (26),
  // FRemoteCursorMode (27) and FChacheMode (25, the default network usage mode). The Remote
  // Desktop fields keep their values.
  void ResetDefaultOptions(const OptionsStore& options);

  // --- Flags: bits 1 (blank screen) and 4 (layered windows) are never both set; a value
  // with both loses bit 1.
  std::uint32_t Flags() const noexcept { return FFlags; }
  void SetFlags(std::uint32_t flags) noexcept;

  // --- Cascading: switching it off empties FCascadeHost (switching it on again does not
  // bring the host back).
  bool UseCascadeConnect() const noexcept { return FUseCascadeConnect; }
  void SetUseCascadeConnect(bool use);

  bool operator==(const ConnectionSettings&) const = default;

 private:
  std::uint32_t FFlags = 0;         // see SetFlags ("Flags")
  bool FUseCascadeConnect = false;  // see SetUseCascadeConnect ("UseCascadeConnect")
};

// What a session thread needs of its entry, copied under the record's lock in one step
// (TQRVConnection::TakeSessionSnapshot), so the route, the key and the identity it sends
// all belong to the same moment. Every thread that opens a session to an entry's server
// (logon, command channel, upgrade, screen, file transfer, and every feature after them)
// takes one and works from it; it never reads the record's fields one by one.
struct SessionSnapshot {
  std::shared_ptr<const ConnectionSettings> settings;  // never null
  SessionKeyHandle key;                                // FSecretKey; empty = not logged on
  std::string connectionId;                            // FConnectionID
  std::string internalId;                              // FInternalID
  std::string peerIp;                                  // PeerIP
  bool useCallbackConnect = false;                     // FUseCallbackConnect
};

// Records are shared (std::shared_ptr) between the connection manager, windows and session
// threads, so deleting an entry never frees memory under a running session.
//
// Threads: the stored fields are a ConnectionSettings value that is replaced whole (Publish,
// Edit) and read as a whole (Settings, TakeSessionSnapshot), on any thread. FSecretKey,
// PeerIP, FMAC and the settings pointer are guarded by the record's lock (FcsLock); a session
// thread copies what it needs with TakeSessionSnapshot. FInternalID and FConnectionID are the
// record's identity: written while the record is built (created, read from a file), before it
// is shared, and only read afterwards. The remaining live fields say below who writes them.
// A logon keeps the record alive through shared_from_this while it runs.
class TQRVConnection : public std::enable_shared_from_this<TQRVConnection> {
 public:
  using LogonEvent = std::function<void(TQRVConnection&)>;
  using SettingsChange = std::function<void(ConnectionSettings&)>;
  // Proof, for the accessors that take it, that the caller holds this record's lock.
  using HeldLock = std::unique_lock<std::mutex>;

  // A record with the defaults of a new entry: new FInternalID and FConnectionID, the
  // encrypted form of the empty password, and the options' built-in defaults where a field
  // follows an option (no options are read: the new-entry commands call
  // ResetDefaultOptions next, and records loaded from the address book take their stored
  // values). cipher may be null when no cipher is available; the password then stays empty.
  static std::shared_ptr<TQRVConnection> Create(std::shared_ptr<const PasswordCipher> cipher);

  explicit TQRVConnection(std::shared_ptr<const PasswordCipher> cipher);
  // Revokes the session key, if any: a session still holding it fails its next block.
  ~TQRVConnection();

  TQRVConnection(const TQRVConnection&) = delete;
  TQRVConnection& operator=(const TQRVConnection&) = delete;

  // --- Settings. Any thread.
  // The settings as last published; the value never changes under the caller.
  std::shared_ptr<const ConnectionSettings> Settings() const;
  // Replaces the settings whole.
  void Publish(ConnectionSettings settings);
  // Copies the current settings, applies the change and publishes the result; edits are
  // serialised, so two threads changing different fields both keep their change. The change
  // runs without the record's lock (it may read the record) but must not call Edit or
  // Publish itself.
  void Edit(const SettingsChange& change);
  // Edit with ConnectionSettings::ResetDefaultOptions.
  void ResetDefaultOptions(const OptionsStore& options);

  // --- Password: only its encrypted form is kept.
  // Encrypts the password (UTF-8) into settings.FPassword; when the cipher fails the
  // previous encrypted form stays and the failure is logged (never the password).
  void SetPassword(ConnectionSettings& settings, std::string_view password) const;
  // Edit with the overload above.
  void SetPassword(std::string_view password);
  // The plain password; empty when none is stored or it does not decrypt (saved by another
  // build or with another pass phrase). The caller keeps it no longer than a logon needs it.
  std::string GetPassword() const;

  // The settings, key, identity and address a session thread works from, copied together
  // under the record's lock. See SessionSnapshot.
  [[nodiscard]] SessionSnapshot TakeSessionSnapshot() const;

  // --- The record's lock (FcsLock), held only for a few copies.
  [[nodiscard]] HeldLock ScopedLock() const { return HeldLock(FcsLock); }

  // Locked accessors: each takes the lock for the call. Do not call them while holding it
  // (the lock is not recursive); use the overloads that take the held lock instead.
  SessionKeyHandle SecretKey() const;
  void SetSecretKey(SessionKeyHandle key);
  std::string PeerIP() const;
  void SetPeerIP(std::string ip);
  std::string MAC() const;
  void SetMAC(std::string mac);

  // The same, for a caller that holds ScopedLock() (checked: the lock must be this record's).
  const SessionKeyHandle& SecretKey(const HeldLock& held) const;
  void SetSecretKey(const HeldLock& held, SessionKeyHandle key);
  const std::string& PeerIP(const HeldLock& held) const;
  void SetPeerIP(const HeldLock& held, std::string ip);
  const std::string& MAC(const HeldLock& held) const;
  void SetMAC(const HeldLock& held, std::string mac);

  // The cipher of the last key stored in FSecretKey: what the entry's last logon negotiated.
  // It stays after LogOff, so the entry can still tell that its server asked for a weak key;
  // empty before any logon.
  std::optional<SessionCipher> LogonCipher() const;

  // Ends the logon on this side: false (and nothing done) when the record is neither
  // Connected nor LogedIn; otherwise, under the lock, clears Connected, LogedIn and FPing,
  // revokes the session key and empties FSecretKey, then asks for a redraw of the entry
  // (OnRedrawRequest) and returns true. Nothing is sent to the server. Main thread.
  bool LogOff();

  // Starts a logon thread for this record through the record services; without services
  // (a record outside any manager) it reports that logon is not available and returns false.
  bool TryLogin(const LogonRequest& request);

  // Wakes the computer with a magic packet (the MAC from the neighbour table, else FMAC)
  // through the record services; false when none are set or no packet was sent.
  bool SendWakeOnLan();

  // --- Identity: written before the record is shared, read-only afterwards (see above).
  std::string FConnectionID;  // names this viewer's logon; sent after every session code
  std::string FInternalID;    // persistent identity of the entry ("InternalID")

  // --- Live state, atomic where a worker thread reads or writes it.
  std::atomic<bool> FLoggin{false};              // a logon thread for this record is running
  std::atomic<bool> FUseCallbackConnect{false};  // reachable only through its callback
  std::atomic<bool> FPing{false};                // the last ICMP echo was answered
  std::atomic<bool> Connected{false};            // the server answered the last logon or check
  std::atomic<bool> LogedIn{false};              // a valid logon (a session key) is held
  // The open screen window sends input: written by that window (main thread), read by its
  // render session when it builds its decoding context.
  std::atomic<bool> FullControl{false};
  TQRVVersion FVersion;  // the server's version record from the last logon (own lock)

  // --- Live state of the main thread only: written and read there, never by a worker.
  int FAvatarIndex = -1;       // thumbnail in the main window's image list; -1 = none
  int FQRVServerVersion = 0;   // from the last logon (its completion, on the main thread)
  int FProtocolVersion = 0;    // from the last logon (its completion, on the main thread)
  int NextAction = 0;          // action to start after a logon; -1 = none
  int IdleCount = 0;           // keep-alive checks without an answer
  LogonEvent FOnLogonSuccess;  // called after a logon that succeeded
  LogonEvent FOnLogonFailed;   // called when a logon found no server
  // Asked after LogOff to redraw the entry; set by the connection manager.
  std::function<void(const TQRVConnection&)> OnRedrawRequest;

  // Set by the connection manager when the record joins it; outlives the record.
  void SetServices(IRecordServices* services) noexcept { services_ = services; }

 private:
  void CheckHeld(const HeldLock& held) const;

  std::shared_ptr<const PasswordCipher> cipher_;
  IRecordServices* services_ = nullptr;
  mutable std::mutex FcsLock;
  std::mutex editLock_;  // serialises Publish and Edit; taken before FcsLock, never after
  std::shared_ptr<const ConnectionSettings> settings_;  // guarded by FcsLock; never null
  SessionKeyHandle FSecretKey;                          // guarded by FcsLock; empty = not logged on
  std::optional<SessionCipher> FLogonCipher;            // guarded by FcsLock; see LogonCipher
  std::string PeerIP_;                                  // guarded by FcsLock ("PeerIP")
  std::string FMAC;  // guarded by FcsLock ("mac"), hexadecimal digits
};

using ConnectionPtr = std::shared_ptr<TQRVConnection>;

}  // namespace qrv
