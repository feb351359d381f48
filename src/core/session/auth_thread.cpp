// The logon thread's body and its session.
#include "core/session/auth_thread.h"

#include <openssl/crypto.h>

#include "core/base/log.h"
#include "core/session/logon_messages.h"
#include "core/session/reachability.h"
#include "core/session/session_codes.h"
#include "core/session/windows_logon.h"
#include "core/wire/key_blobs.h"
#include "core/wire/wire_units.h"

namespace qrv {
namespace {

void Wipe(std::string& secret) noexcept {
  // The bytes are overwritten before clear(), which keeps the buffer, so the secret does not
  // linger in memory the string still owns.
  if (!secret.empty()) OPENSSL_cleanse(secret.data(), secret.size());
  secret.clear();
}

// "127.0.0.2:5650" -> "127.0.0.2"; "[::1]:5650" -> "::1".
std::string AddressWithoutPort(const std::string& peer) {
  // The last colon marks the port, which is why "[::1]:5650" splits before 5650. The brackets are
  // removed next.
  const std::size_t colon = peer.rfind(':');
  std::string address = colon == std::string::npos ? peer : peer.substr(0, colon);
  if (address.size() >= 2 && address.front() == '[' && address.back() == ']') {
    address = address.substr(1, address.size() - 2);
  }
  return address;
}

}  // namespace

TAuthThread::TAuthThread(ConnectionPtr AConnection, const LogonRequest& request,
                         const LogonEnvironment& environment)
    : FNeedLogon(request.needLogon),
      FAllowInteract(request.allowInteract),
      FSync(request.async),
      FPort(AConnection->Settings()->FPort),
      FNextAction(request.nextAction),
      FPassword(request.password),
      QRVConnection(std::move(AConnection)),
      environment_(environment) {}

// Both the logon password and the Windows account password are wiped when the thread object goes.
TAuthThread::~TAuthThread() {
  Wipe(FPassword);
  Wipe(FAuthPassword);
}

void TAuthThread::Stop() noexcept {
  // Run checks the flag only once, after the ping. From then on, stopping works by cancelling the
  // ping and stopping the stream.
  stopped_.store(true);
  pingCancel_.Cancel();
  stream_.Stop();
}

void TAuthThread::Fail(std::optional<ErrorKind> kind, std::string description) {
  FErrorKind = kind;
  FError = std::move(description);
}

void TAuthThread::Run() noexcept {
  TQRVConnection& record = *QRVConnection;
  try {
    // A callback connection skips the ping. The environment's ping hook, when set, replaces
    // PingHost.
    if (!record.FUseCallbackConnect) {
      const std::string host = record.Settings()->PeerHost;
      FPinged = environment_.ping
                    ? environment_.ping(host)
                    : PingHost(host, *environment_.route.resolver, kPingTimeout, &pingCancel_);
    }
    if (stopped_) {
      Fail(ErrorKind::kCancelled, "stopped");
      return;
    }
    // Taken after the ping, which may wait long: the route and the key are as they are now.
    const SessionSnapshot snapshot = record.TakeSessionSnapshot();
    if (!OpenServerSession(snapshot, stream_, environment_.route)) {
      // The route is planned again only to learn why opening failed.
      const PlannedRoute route = PlanRoute(snapshot, environment_.route, true);
      FRouteFailure = route.failure;
      Fail(ErrorKind::kConnectionFailed,
           std::string(kMakeConnectionError) + ": " + std::string(RouteFailureText(route.failure)));
    } else {
      record.SetPeerIP(AddressWithoutPort(stream_.PeerAddress()));
      Converse(stream_, snapshot);
    }
  } catch (const Error& error) {
    // Errors are recorded rather than thrown, because Run is noexcept. A non-Error exception
    // leaves the kind empty.
    Fail(error.Kind(), error.what());
  } catch (const std::exception& error) {
    Fail(std::nullopt, error.what());
  }
  // The stream is closed on every path, including a stop and a failure.
  stream_.Close();
}

void TAuthThread::Converse(IByteStream& stream) {
  // This overload converses with a fresh snapshot of the record instead of the one Run took.
  Converse(stream, QRVConnection->TakeSessionSnapshot());
}

void TAuthThread::Converse(IByteStream& stream, const SessionSnapshot& snapshot) {
  TQRVConnection& record = *QRVConnection;
  const SessionKeyHandle& heldKey = snapshot.key;
  const std::string& connectionId = snapshot.connectionId;
  // The opening order is: session code, connection id, a proof block only if the server answers
  // kProofWanted, then whether a logon is wanted.
  SendInteger(stream, static_cast<std::int32_t>(SessionCode::kLogon));
  SendLine(stream, connectionId);
  if (ReceiveInteger(stream) == kProofWanted) SendBlock(stream, LogonProofBlock(heldKey));
  SendInteger(stream, FNeedLogon ? kLogonWanted : 0);

  const LogonStatus status = ReceiveLogonStatus(stream);
  FQRVServerVersion = status.serverVersion;
  FProtocolVersion = status.protocolVersion;
  LogedOn = status.status == kLogonAccepted;
  FLogonStatus = status.status;
  ServerExists = true;
  // Accepted by proof: the key of the earlier logon stays in force.
  if (LogedOn && heldKey) FCipher = heldKey->Cipher();
  // The conversation ends here when no logon was wanted or the proof was accepted. Otherwise the
  // MAC line and the security level follow.
  if (!FNeedLogon || LogedOn) return;

  if (std::optional<std::string> mac = MacFromServerLine(ReceiveLine(stream)))
    record.SetMAC(std::move(*mac));
  FSecurityLevel = ReceiveInteger(stream);
  const std::optional<SessionCipher> cipher = CipherForSecurityLevel(FSecurityLevel);
  // A weak cipher is refused only when the environment asks for that and the level maps to a weak
  // cipher.
  FWeakRefused = environment_.refuseWeakEncryption && cipher && IsWeakCipher(*cipher);
  const bool accepted = FSecurityLevel <= environment_.securityLevel && !FWeakRefused;
  // The answer goes out before the cipher is checked, so a level with no cipher is still answered
  // kLevelAccepted and then fails.
  SendInteger(stream, accepted ? kLevelAccepted : kLevelRefused);
  FLevelRefused = !accepted;
  if (!accepted) {
    Fail(std::nullopt, FWeakRefused
                           ? "the server demands weak encryption (security level " +
                                 std::to_string(FSecurityLevel) + "), refused"
                           : "the server demands security level " + std::to_string(FSecurityLevel) +
                                 ", above this console's");
    return;
  }
  if (!cipher) {
    Fail(ErrorKind::kProtocolError,
         "the server demands security level " + std::to_string(FSecurityLevel) + ", which is none");
    return;
  }
  if (IsWeakCipher(*cipher)) {
    Log(LogLevel::kWarning, "\"" + snapshot.settings->Caption + "\" demands security level " +
                                std::to_string(FSecurityLevel) +
                                ", an RC4-40 key whose cipher restarts with every block: "
                                "whoever records two blocks can recover plain text");
  }
  KeyExchange(stream, *cipher);
}

void TAuthThread::DropRecordKey() {
  // The old key is revoked and the record's key cleared under the record's lock.
  const auto held = QRVConnection->ScopedLock();
  if (const SessionKeyHandle& old = QRVConnection->SecretKey(held)) old->Revoke();
  QRVConnection->SetSecretKey(held, nullptr);
}

void TAuthThread::KeyExchange(IByteStream& stream, SessionCipher cipher) {
  TQRVConnection& record = *QRVConnection;
  const std::vector<std::uint8_t> publicKeyBlob = ReceivePublicKeyBlob(stream);
  // The old key is dropped after the server's key blob is read but before it is imported, so a
  // refused import leaves the record with no key.
  DropRecordKey();
  const KeyBlobImport<RsaPublicKey> publicKey = ImportPublicKeyBlob(publicKeyBlob);
  if (!publicKey) {
    Fail(ErrorKind::kProtocolError, "the server's public key was refused: " +
                                        std::string(KeyBlobStatusName(publicKey.status)) + ", " +
                                        publicKey.description);
    return;
  }
  // The environment's generateKey hook, when set, replaces SessionKey::Generate.
  const SessionKeyHandle key =
      environment_.generateKey ? environment_.generateKey(cipher) : SessionKey::Generate(cipher);
  SendBlock(stream, ExportSimpleBlob(*key, publicKey.value));

  const std::int32_t method = ReceiveInteger(stream);
  if (method == static_cast<std::int32_t>(LogonMethod::kPassword)) {
    if (!SendPasswordBlock(stream, key, FPassword, environment_.route.codePage)) {
      Fail(ErrorKind::kCryptoError, "the password could not be encrypted");
      return;
    }
    if (ReceiveInteger(stream) == kLogonAccepted) {
      LogedOn = true;
    } else {
      // A refused password sets FNeedPassword without failing, and the new key is revoked below.
      FNeedPassword = true;
    }
  } else if (method == static_cast<std::int32_t>(LogonMethod::kWindowsAccount)) {
    WindowsLogon(stream, key);
  } else {
    Fail(ErrorKind::kProtocolError, "the server names logon method " + std::to_string(method));
  }
  // The new key is revoked on every path without a logon, including a failed encryption and an
  // unknown method.
  if (!LogedOn) {
    key->Revoke();
    return;
  }

  // The key reaches the record only after the logon is accepted.
  record.SetSecretKey(key);
  FCipher = cipher;
  // Servers older than kFirstVersionRecordServer get a fixed version. Newer ones exchange version
  // records, the console sending first.
  if (FQRVServerVersion < kFirstVersionRecordServer) {
    record.FVersion.Set(kLegacyServerVersion);
  } else {
    SendVersionRecord(stream, environment_.consoleVersion);
    ReceiveVersionRecord(stream, record.FVersion);
  }
}

void TAuthThread::WindowsLogon(IByteStream& stream, const SessionKeyHandle& key) {
  std::optional<platform::NtlmAccount> account;
  // An account is passed only when FAuthUser is set; otherwise RunWindowsLogon gets none. The
  // password copy is wiped on both the throwing path and the normal one.
  if (!FAuthUser.empty()) account = platform::NtlmAccount{FAuthUser, FAuthDomain, FAuthPassword};
  WindowsLogonResult result;
  try {
    result = RunWindowsLogon(stream, key, account, environment_.startNtlm);
  } catch (...) {
    if (account) Wipe(account->password);
    throw;
  }
  if (account) Wipe(account->password);
  // The logon counts only if the exchange completed and the server then sends kLogonAccepted.
  if (result.complete && ReceiveInteger(stream) == kLogonAccepted) {
    LogedOn = true;
    return;
  }
  // FNeedDomain is set both when the exchange was incomplete and when the server refused the
  // account.
  FNeedDomain = true;
  Fail(ErrorKind::kAuthenticationRefused,
       result.complete ? "the server refused the Windows account" : result.error);
}

}  // namespace qrv
