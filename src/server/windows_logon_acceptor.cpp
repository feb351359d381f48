// The NTLM token loop of the server peer's logon.
#include "server/windows_logon_acceptor.h"

#include "core/base/error.h"
#include "core/platform/ntlm_security.h"
#include "core/session/logon_messages.h"
#include "core/wire/wire_units.h"

namespace qrv::server {
namespace {

// The console chose the name: control characters do not reach the log.
std::string Loggable(std::string name) {
  for (char& c : name) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  }
  return name;
}

AcceptedAccount Refuse(IByteStream& stream, std::string why) {
  // Where the console waits for a token this reads as an empty block, which no key decrypts.
  SendInteger(stream, 0);
  return {false, std::move(why)};
}

}  // namespace

AcceptedAccount AcceptWindowsLogon(IByteStream& stream, const SessionKeyHandle& key) {
  const platform::NtlmStart started = platform::StartNtlmAcceptor();
  for (bool first = true;; first = false) {
    std::optional<std::vector<std::uint8_t>> token;
    try {
      token = ReceiveNtlmToken(stream, key);
    } catch (const Error& error) {
      // A console without an account to offer, or one that cannot answer the challenge,
      // closes the session instead of sending a token.
      if (error.Kind() != ErrorKind::kConnectionClosed) throw;
      return {false, first ? "the console closed the session: it has no Windows account to offer"
                           : "the console closed the session during the NTLM exchange"};
    }
    if (!token) return Refuse(stream, "an NTLM token that does not decrypt");
    if (!started.context) return Refuse(stream, "cannot check Windows accounts: " + started.error);
    const platform::NtlmStep step = started.context->Step(*token);
    switch (step.status) {
      case platform::NtlmStatus::kFailed:
        return Refuse(stream, "Windows account refused: " + step.error);
      case platform::NtlmStatus::kComplete:
        // NTLM's acceptor has nothing more to say; the console reads the answer next.
        SendInteger(stream, kLogonAccepted);
        return {true, Loggable(started.context->PeerName())};
      case platform::NtlmStatus::kContinueNeeded:
        if (step.token.empty()) return Refuse(stream, "the NTLM exchange gave no challenge");
        if (!SendNtlmToken(stream, key, step.token)) {
          return Refuse(stream, "the challenge could not be encrypted");
        }
        break;
    }
  }
}

}  // namespace qrv::server
