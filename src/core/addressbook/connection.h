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

// Records are shared (std::shared_ptr) between the connection manager, windows and session
// threads, so deleting an entry never frees memory under a running session.
//
// Threads: records are created and edited on the main thread. FSecretKey, PeerIP and FMAC
// are read and written under the record's lock (FcsLock) through the accessors below; a
// session thread that needs several fields at once (the key, FConnectionID and the address)
// copies them while holding ScopedLock(). Connected, LogedIn, FPing, FLoggin and
// FUseCallbackConnect are atomic because worker threads look at them. A logon keeps the
// record alive through shared_from_this while it runs.
class TQRVConnection : public std::enable_shared_from_this<TQRVConnection> {
 public:
  using LogonEvent = std::function<void(TQRVConnection&)>;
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

  // Copies the current option values into the record: FPort (20), RenderMode (1), CPUUsage
  // (19), ColorDepth (2, mapped), FFPS (59), FAdvMouseScroll (22), ConstProportions (3),
  // flags (21, through SetFlags), FAllowCallback (56), FLockOnDisconnect (69),
  // FLocalCursorMode (26), FRemoteCursorMode (27) and FChacheMode (25, the default network
  // usage mode). The Remote Desktop fields keep their values.
  void ResetDefaultOptions(const OptionsStore& options);

  // --- Password: only its encrypted form is kept.
  // Encrypts and stores the password (UTF-8); when the cipher fails the previous encrypted
  // form stays and the failure is logged (never the password).
  void SetPassword(std::string_view password);
  // The plain password; empty when none is stored or it does not decrypt (saved by another
  // build or with another pass phrase). The caller keeps it no longer than a logon needs it.
  std::string GetPassword() const;
  const std::string& CryptedPassword() const noexcept { return FPassword; }
  void SetCryptedPassword(std::string encrypted) { FPassword = std::move(encrypted); }

  // --- Flags: bits 1 (blank screen) and 4 (layered windows) are never both set; a value
  // with both loses bit 1.
  std::uint32_t Flags() const noexcept { return FFlags; }
  void SetFlags(std::uint32_t flags) noexcept;

  // --- Cascading: switching it off empties FCascadeHost (switching it on again does not
  // bring the host back).
  bool UseCascadeConnect() const noexcept { return FUseCascadeConnect; }
  void SetUseCascadeConnect(bool use);

  // --- The record's lock (FcsLock). Prefer ScopedLock, which cannot be left locked.
  void Lock() const { FcsLock.lock(); }
  void UnLock() const { FcsLock.unlock(); }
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

  // --- Fields, named and defaulted as the address book and the feature code know them.
  std::string FConnectionID;         // names this viewer's logon; sent after every session code
  std::string FInternalID;           // persistent identity of the entry ("InternalID")
  int FAvatarIndex = -1;             // thumbnail in the main window's image list; -1 = none
  int FPort = 0;                     // server port ("Port"); option 20 after ResetDefaultOptions
  std::atomic<bool> FLoggin{false};  // a logon thread for this record is running
  bool FAdvMouseScroll = false;      // "AdvMouseSroll"
  LogonEvent FOnLogonSuccess;        // main thread, after a logon that succeeded
  LogonEvent FOnLogonFailed;         // main thread, when a logon found no server
  int FChacheMode = 0;               // network usage: 0 standard, 1 economy ("ChacheMode")
  int FRemoteCursorMode = 0;         // 0 in view-only mode, 1 always, 2 never
  int FLocalCursorMode = 0;          // 0 remote shape, 1 a dot, 2 the standard arrow
  int FFPS = 0;                      // frame rate asked of the server, 1 to 25 ("fps")
  std::atomic<bool> FUseCallbackConnect{false};  // reachable only through its callback
  bool FAllowCallback = false;                   // "allow_callback"
  // The addresses whose callback the operator accepted for this entry: with FAllowCallback,
  // a later callback from one of them is accepted without asking ("callback_addresses").
  std::vector<std::string> FCallbackAddresses;
  std::atomic<bool> FPing{false};  // the last ICMP echo was answered
  std::string FCascadeHost;        // FInternalID of the entry that relays ("CascadeHost")
  std::string FDomainList;         // comma text ("DomainList")
  std::string FLoginList;          // comma text ("LoginList")
  std::string FParentGroupId;      // group holding the entry; empty = top level
  std::vector<std::string> FBlankScreenList;  // ";"-delimited as "blank_screen_text"
  int FQRVServerVersion = 0;                  // from the last logon
  int FProtocolVersion = 0;                   // from the last logon
  TQRVVersion FVersion;            // the server's version record from the last logon (own lock)
  bool FLockOnDisconnect = false;  // "lock_on_disconnect"
  int FDisplayIndex = -1;          // remote monitor shown; -1 = all ("display_index")
  bool FDisableDnD = false;        // "disable_dnd"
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
  std::string Caption;
  std::string PeerHost;                // host name or address the viewer connects to
  int RenderMode = 0;                  // 1 normal, 2 full screen, 3 stretched; option 1
  int NextAction = 0;                  // action to start after a logon; -1 = none
  int IdleCount = 0;                   // keep-alive checks without an answer (main thread)
  int CPUUsage = 0;                    // 0 low, 1 normal, 2 high, 3 governed by FFPS
  std::atomic<bool> Connected{false};  // the server answered the last logon or check
  bool ConstProportions = false;       // keep the aspect ratio when stretched
  bool FullControl = false;            // the open screen window sends input
  std::atomic<bool> LogedIn{false};    // a valid logon (a session key) is held
  bool AutoLogin = false;              // log on with the saved password ("AutoLogin")
  bool SavePassword = false;           // keep the password ("SavePass")
  int ColorDepth = 0;                  // pixel-format ordinal, see ColorDepthFromBits

  // Asked after LogOff to redraw the entry; set by the connection manager.
  std::function<void(const TQRVConnection&)> OnRedrawRequest;

  // Set by the connection manager when the record joins it; outlives the record.
  void SetServices(IRecordServices* services) noexcept { services_ = services; }

 private:
  void CheckHeld(const HeldLock& held) const;

  std::shared_ptr<const PasswordCipher> cipher_;
  IRecordServices* services_ = nullptr;
  mutable std::mutex FcsLock;
  SessionKeyHandle FSecretKey;                // guarded by FcsLock; empty = not logged on
  std::optional<SessionCipher> FLogonCipher;  // guarded by FcsLock; see LogonCipher
  std::string PeerIP_;                        // guarded by FcsLock ("PeerIP")
  std::string FMAC;                           // guarded by FcsLock ("mac"), hexadecimal digits
  std::string FPassword;                      // encrypted form only ("Pwd")
  std::uint32_t FFlags = 0;                   // see SetFlags ("Flags")
  bool FUseCascadeConnect = false;            // see SetUseCascadeConnect ("UseCascadeConnect")
};

using ConnectionPtr = std::shared_ptr<TQRVConnection>;

}  // namespace qrv
