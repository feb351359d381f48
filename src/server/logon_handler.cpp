// The server peer's logon session.
#include "server/logon_handler.h"

#include <openssl/crypto.h>

#include "core/session/logon_messages.h"
#include "core/wire/wire_units.h"
#include "server/windows_logon_acceptor.h"

namespace qrv::server {
namespace {

// This server peer speaks protocol version 1, as the console does.
constexpr std::int32_t kServerProtocolVersion = 1;

// CRYPTO_memcmp takes the same time whichever byte differs; only a length mismatch returns early.
bool SamePassword(const std::string& sent, const std::string& expected) {
  return sent.size() == expected.size() &&
         CRYPTO_memcmp(sent.data(), expected.data(), sent.size()) == 0;
}

}  // namespace

// keys_ is declared before publicKeyBlob_, so it is built first; the blob's initializer depends on
// that order.
LogonHandler::LogonHandler(RsaKeyPair keys)
    : keys_(std::move(keys)), publicKeyBlob_(keys_.ExportPublicKeyBlob()) {}

// The order is the connection ID, a proof only when a key is bound to it, the console's logon
// wish, and then the status. The full logon follows only when a logon is wanted and no proof
// succeeded.
std::string LogonHandler::Serve(SessionContext& context) {
  IByteStream& stream = context.stream;
  const std::string connectionId = ReceiveLine(stream);
  const SessionKeyHandle bound = context.logons.Find(connectionId);
  // 0 tells the console that no key is known, so it sends no proof block.
  SendInteger(stream, bound ? kProofWanted : 0);
  bool proven = false;
  if (bound) {
    ByteBuffer proof;
    ReceiveBlock(stream, proof, kMaxProofBlockBytes);
    // A proof that fails leaves proven false, and the console may still ask for a full logon.
    proven = IsLogonProof(bound, proof.Bytes());
  }
  const bool logonWanted = ReceiveInteger(stream) == kLogonWanted;
  SendLogonStatus(stream, {context.options.versionMarker, context.options.serverVersion,
                           kServerProtocolVersion, proven ? kLogonAccepted : 0});
  const std::string who = "logon " + connectionId + ": ";
  if (!logonWanted) return who + (proven ? "status check, logged on" : "status check");
  // A valid proof keeps the bound key; no new exchange takes place.
  if (proven) return who + "logged on by proof";
  return who + LogOn(context, connectionId);
}

// The order is MAC address, level, the console's acceptance, public key, the imported session key,
// the cipher check, then the method. Any refusal returns before Bind, so the connection ID keeps
// its earlier key.
std::string LogonHandler::LogOn(SessionContext& context, const std::string& connectionId) {
  IByteStream& stream = context.stream;
  const std::int32_t level = context.options.securityLevel;
  SendLine(stream, context.backend.MacAddress());
  SendInteger(stream, level);
  if (ReceiveInteger(stream) != kLevelAccepted) {
    return "the console refused security level " + std::to_string(level);
  }
  SendBlock(stream, publicKeyBlob_);
  const KeyBlobImport<SessionKeyHandle> key = keys_.ImportSimpleBlob(ReceiveSimpleBlob(stream));
  if (!key) {
    return "refused the session key: " + std::string(KeyBlobStatusName(key.status)) + ", " +
           key.description;
  }
  const SessionCipher cipher = key.value->Cipher();
  // A key whose cipher does not match the configured level is refused even though it imported.
  if (CipherForSecurityLevel(level) != cipher) {
    return "refused the session key: " + std::string(SessionCipherName(cipher)) +
           " does not suit security level " + std::to_string(level);
  }

  std::string outcome;
  if (context.options.logonMethod == LogonMethod::kWindowsAccount) {
    SendInteger(stream, static_cast<std::int32_t>(LogonMethod::kWindowsAccount));
    const AcceptedAccount account = AcceptWindowsLogon(stream, key.value);
    if (!account.accepted) return account.outcome;
    outcome = "logged on as Windows account " + account.outcome;
  } else {
    SendInteger(stream, static_cast<std::int32_t>(LogonMethod::kPassword));
    std::optional<std::string> password = ReceivePasswordBlock(stream, key.value, context.codePage);
    const bool accepted = password && SamePassword(*password, context.options.password);
    // The received password is wiped whether or not it matched.
    if (password) OPENSSL_cleanse(password->data(), password->size());
    SendInteger(stream, accepted ? kLogonAccepted : 0);
    if (!accepted) return "wrong password";
    outcome = "logged on by password";
  }
  // An earlier, different key bound to this ID is revoked by the registry.
  context.logons.Bind(connectionId, key.value);
  outcome += ", " + std::string(SessionCipherName(cipher));
  // Without the marker the console never learns this server's version, so it takes the
  // server for one that exchanges no records.
  if (!context.options.versionMarker || context.options.serverVersion < kFirstVersionRecordServer) {
    return outcome;
  }
  TQRVVersion console;
  // The console's record is read before the server's is sent.
  ReceiveVersionRecord(stream, console);
  SendVersionRecord(stream, {context.options.serverVersion, 0, kServerProtocolVersion});
  return outcome + ", console version " + std::to_string(console.Get().version);
}

}  // namespace qrv::server
