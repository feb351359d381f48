// The NTLM token loop of the server peer's logon.
#include "windows_logon_acceptor.h"

#include "platform/ntlm_security.h"
#include "session/logon_messages.h"
#include "wire/wire_units.h"

namespace qrv::server {
namespace {

AcceptedAccount Refuse(IByteStream& stream, std::string why) {
  // Where the console waits for a token this reads as an empty block, which no key decrypts.
  SendInteger(stream, 0);
  return {false, std::move(why)};
}

}  // namespace

AcceptedAccount AcceptWindowsLogon(IByteStream& stream, const SessionKeyHandle& key) {
  const platform::NtlmStart started = platform::StartNtlmAcceptor();
  for (;;) {
    const std::optional<std::vector<std::uint8_t>> token = ReceiveNtlmToken(stream, key);
    if (!token) return Refuse(stream, "an NTLM token that does not decrypt");
    if (!started.context) return Refuse(stream, "cannot check Windows accounts: " + started.error);
    const platform::NtlmStep step = started.context->Step(*token);
    switch (step.status) {
      case platform::NtlmStatus::kFailed:
        return Refuse(stream, "Windows account refused: " + step.error);
      case platform::NtlmStatus::kComplete:
        // NTLM's acceptor has nothing more to say; the console reads the answer next.
        SendInteger(stream, kLogonAccepted);
        return {true, started.context->PeerName()};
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
