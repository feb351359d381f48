// Connection records: defaults, options, the saved password, flags and the logon's key.
#include "core/addressbook/connection.h"

#include <stdexcept>

#include "core/addressbook/option_table.h"
#include "core/addressbook/options_store.h"
#include "core/addressbook/password_cipher.h"
#include "core/addressbook/uid.h"
#include "core/base/log.h"

namespace qrv {
namespace {

// The built-in default of an integer or boolean option, for fields that follow an option
// before any option is read.
int BuiltInDefault(Option option) {
  // An option that FindOption does not know gives 0 instead of failing, so building a record never
  // depends on the option table's contents.
  const OptionInfo* info = FindOption(option);
  return info != nullptr ? info->integerDefault : 0;
}

}  // namespace

// The option holds bits and the record holds an ordinal: for example, 16 bits gives ordinal 5. The
// default branch maps both 15 and 32 bits to ordinal 4.
int ColorDepthFromBits(int bits) noexcept {
  switch (bits) {
    case 1:
      return 1;
    case 4:
      return 2;
    case 8:
      return 3;
    case 16:
      return 5;
    case 24:
      return 6;
    default:
      return 4;  // 15 bits, and whatever else the option holds
  }
}

// make_shared puts the record under a shared_ptr from the start, which the logon's
// shared_from_this requires.
std::shared_ptr<TQRVConnection> TQRVConnection::Create(
    std::shared_ptr<const PasswordCipher> cipher) {
  return std::make_shared<TQRVConnection>(std::move(cipher));
}

TQRVConnection::TQRVConnection(std::shared_ptr<const PasswordCipher> cipher)
    : FConnectionID(GenerateUID()), FInternalID(GenerateUID()), cipher_(std::move(cipher)) {
  // The settings are filled in a local value and published once at the end, so settings_ is never
  // null and no reader sees a half-built value.
  ConnectionSettings settings;
  settings.FAdvMouseScroll = BuiltInDefault(kOptAdvMouseSroll) != 0;
  settings.FRemoteCursorMode = BuiltInDefault(kOptRemoteCursorMode);
  settings.FLocalCursorMode = BuiltInDefault(kOptLocalCursorMode);
  settings.FFPS = BuiltInDefault(kOptFPS);
  settings.FAllowCallback = BuiltInDefault(kOptCallbackAllow) != 0;
  settings.FLockOnDisconnect = BuiltInDefault(kOptLockOnDisconnect) != 0;
  settings.CPUUsage = BuiltInDefault(kOptCPUUsage);
  settings.ConstProportions = BuiltInDefault(kOptConstrainProportions) != 0;
  settings.ColorDepth = ColorDepthFromBits(BuiltInDefault(kOptColorFormat));
  // Even "no password" is stored encrypted, so the stored form never tells whether a
  // password was set.
  if (cipher_) SetPassword(settings, {});
  settings_ = std::make_shared<const ConnectionSettings>(std::move(settings));
}

// Revoking, rather than only dropping the handle, also ends sessions that still hold a copy of it.
TQRVConnection::~TQRVConnection() {
  if (FSecretKey) FSecretKey->Revoke();
}

void ConnectionSettings::ResetDefaultOptions(const OptionsStore& options) {
  // These are the current option values, not the built-in defaults the constructor used. The
  // Remote Desktop fields, caption, host and password stay untouched.
  FPort = options.ReadInt(kOptPort);
  RenderMode = options.ReadInt(kOptRenderViewMode);
  CPUUsage = options.ReadInt(kOptCPUUsage);
  ColorDepth = ColorDepthFromBits(options.ReadInt(kOptColorFormat));
  FFPS = options.ReadInt(kOptFPS);
  FAdvMouseScroll = options.ReadBool(kOptAdvMouseSroll);
  ConstProportions = options.ReadBool(kOptConstrainProportions);
  // The flags go through SetFlags, so an option value of 5 (blank screen plus layered capture) is
  // stored as 4.
  SetFlags(static_cast<std::uint32_t>(options.ReadInt(kOptFlags)));
  FAllowCallback = options.ReadBool(kOptCallbackAllow);
  FLockOnDisconnect = options.ReadBool(kOptLockOnDisconnect);
  FLocalCursorMode = options.ReadInt(kOptLocalCursorMode);
  FRemoteCursorMode = options.ReadInt(kOptRemoteCursorMode);
  // An administrator who made "economy" the default expects new entries to use it.
  FChacheMode = options.ReadInt(kOptChacheMode);
}

void ConnectionSettings::SetFlags(std::uint32_t flags) noexcept {
  // For example, flags 7 (bits 1, 2 and 4) become 6, and flags 3 become 3 because bit 4 is not
  // set.
  if ((flags & kFlagBlankScreen) != 0 && (flags & kFlagCaptureLayered) != 0) {
    // A blanked screen cannot be captured with its layered windows; the capture wins.
    flags &= ~static_cast<std::uint32_t>(kFlagBlankScreen);
  }
  FFlags = flags;
}

void ConnectionSettings::SetUseCascadeConnect(bool use) {
  FUseCascadeConnect = use;
  // The host is erased, not hidden, so turning cascading back on starts with an empty
  // FCascadeHost.
  if (!use) FCascadeHost.clear();
}

std::shared_ptr<const ConnectionSettings> TQRVConnection::Settings() const {
  // Only copying the pointer needs the lock; the value it points to is immutable, so the caller
  // reads it afterwards without the lock.
  const HeldLock held = ScopedLock();
  return settings_;
}

void TQRVConnection::Publish(ConnectionSettings settings) {
  // The allocation happens before either lock is taken, so it does not lengthen the time FcsLock
  // is held.
  auto published = std::make_shared<const ConnectionSettings>(std::move(settings));
  // editLock_ is taken before FcsLock, as in Edit; the reverse order in either method could
  // deadlock.
  const std::scoped_lock edit(editLock_);
  const HeldLock held = ScopedLock();
  settings_.swap(published);
  // The previous value is released after the lock, by whoever holds it last.
}

void TQRVConnection::Edit(const SettingsChange& change) {
  // editLock_ is held from the copy to the swap, so a concurrent Edit cannot publish between them
  // and have its change overwritten. Settings() takes and releases FcsLock itself, so change runs
  // holding only editLock_.
  const std::scoped_lock edit(editLock_);
  ConnectionSettings settings = *Settings();
  change(settings);
  auto published = std::make_shared<const ConnectionSettings>(std::move(settings));
  const HeldLock held = ScopedLock();
  settings_.swap(published);
}

void TQRVConnection::ResetDefaultOptions(const OptionsStore& options) {
  Edit([&](ConnectionSettings& settings) { settings.ResetDefaultOptions(options); });
}

void TQRVConnection::SetPassword(ConnectionSettings& settings, std::string_view password) const {
  if (!cipher_) {
    Log(LogLevel::kWarning, "no password cipher: the password was not stored");
    return;
  }
  // When Encrypt gives nothing, settings.FPassword keeps its previous encrypted form. The log line
  // gains ": reason" only when the cipher gives a non-empty reason.
  if (std::optional<std::string> encrypted = cipher_->Encrypt(password)) {
    settings.FPassword = std::move(*encrypted);
  } else {
    const std::string_view reason = cipher_->UnavailableReason();
    Log(LogLevel::kWarning, "the password could not be encrypted" +
                                (reason.empty() ? std::string() : ": " + std::string(reason)));
  }
}

void TQRVConnection::SetPassword(std::string_view password) {
  // Editing through Edit serialises the password change with every other settings change.
  Edit([&](ConnectionSettings& settings) { SetPassword(settings, password); });
}

std::string TQRVConnection::GetPassword() const {
  const std::shared_ptr<const ConnectionSettings> settings = Settings();
  if (settings->FPassword.empty() || !cipher_) return {};
  // A failed decryption returns empty, exactly like no stored password, so callers cannot tell the
  // two apart.
  return cipher_->Decrypt(settings->FPassword).value_or(std::string());
}

SessionSnapshot TQRVConnection::TakeSessionSnapshot() const {
  const HeldLock held = ScopedLock();
  // All six values are taken under one hold of FcsLock; the atomic is loaded inside it too, so it
  // belongs to the same moment.
  return {settings_, FSecretKey, FConnectionID, FInternalID, PeerIP_, FUseCallbackConnect.load()};
}

void TQRVConnection::CheckHeld(const HeldLock& held) const {
  // Both checks are needed: a lock of another record's mutex fails the first, and a moved-from or
  // unlocked HeldLock fails the second.
  if (held.mutex() != &FcsLock || !held.owns_lock()) {
    throw std::logic_error("TQRVConnection: the record's lock is not held");
  }
}

SessionKeyHandle TQRVConnection::SecretKey() const {
  // The temporary lock lives until the end of the full expression, so the reference returned by
  // the overload is copied before the lock is released.
  return SecretKey(ScopedLock());
}
void TQRVConnection::SetSecretKey(SessionKeyHandle key) {
  SetSecretKey(ScopedLock(), std::move(key));
}
std::string TQRVConnection::PeerIP() const {
  return PeerIP(ScopedLock());
}
void TQRVConnection::SetPeerIP(std::string ip) {
  SetPeerIP(ScopedLock(), std::move(ip));
}
std::string TQRVConnection::MAC() const {
  return MAC(ScopedLock());
}
void TQRVConnection::SetMAC(std::string mac) {
  SetMAC(ScopedLock(), std::move(mac));
}

const SessionKeyHandle& TQRVConnection::SecretKey(const HeldLock& held) const {
  CheckHeld(held);
  return FSecretKey;
}
void TQRVConnection::SetSecretKey(const HeldLock& held, SessionKeyHandle key) {
  CheckHeld(held);
  // The cipher is kept only for a non-empty key, so storing an empty key (as LogOff does) leaves
  // the last negotiated cipher readable.
  if (key) FLogonCipher = key->Cipher();
  FSecretKey = std::move(key);
}

std::optional<SessionCipher> TQRVConnection::LogonCipher() const {
  const HeldLock held = ScopedLock();
  return FLogonCipher;
}
const std::string& TQRVConnection::PeerIP(const HeldLock& held) const {
  CheckHeld(held);
  return PeerIP_;
}
void TQRVConnection::SetPeerIP(const HeldLock& held, std::string ip) {
  CheckHeld(held);
  PeerIP_ = std::move(ip);
}
const std::string& TQRVConnection::MAC(const HeldLock& held) const {
  CheckHeld(held);
  return FMAC;
}
void TQRVConnection::SetMAC(const HeldLock& held, std::string mac) {
  CheckHeld(held);
  FMAC = std::move(mac);
}

bool TQRVConnection::LogOff() {
  // This check reads the atomics without the lock; the fields are then cleared under it.
  if (!Connected && !LogedIn) return false;
  {
    const HeldLock held = ScopedLock();
    Connected = false;
    LogedIn = false;
    FPing = false;
    // Revoked, not destroyed: sessions that copied the handle end on their next block
    // while the key's memory stays valid for them.
    if (FSecretKey) FSecretKey->Revoke();
    FSecretKey.reset();
  }
  // The redraw is requested after the lock is released, so the handler may call the locked
  // accessors without deadlocking.
  if (OnRedrawRequest) OnRedrawRequest(*this);
  return true;
}

bool TQRVConnection::TryLogin(const LogonRequest& request) {
  if (services_ != nullptr) return services_->TryLogin(*this, request);
  Log(LogLevel::kWarning,
      "logon to \"" + Settings()->Caption + "\" is not available in this build yet");
  return false;
}

bool TQRVConnection::SendWakeOnLan() {
  if (services_ != nullptr) return services_->SendWakeOnLan(*this);
  Log(LogLevel::kWarning,
      "wake-on-LAN for \"" + Settings()->Caption + "\" is not available in this build yet");
  return false;
}

}  // namespace qrv
