// The NTLM token loop of the console's logon.
#include "core/session/windows_logon.h"

#include "core/session/logon_messages.h"

namespace qrv {

WindowsLogonResult RunWindowsLogon(IByteStream& stream, const SessionKeyHandle& key,
                                   const std::optional<platform::NtlmAccount>& account,
                                   const NtlmClientStarter& start) {
  platform::NtlmStart started = start ? start(account) : platform::StartNtlmClient(account);
  if (!started.context) {
    return {false, (account ? "the Windows account cannot be used: "
                            : "no Windows account for this user: ") +
                       started.error};
  }
  platform::INtlmContext& context = *started.context;
  std::vector<std::uint8_t> input;  // the first round has none
  for (bool first = true;; first = false) {
    if (!first) {
      std::optional<std::vector<std::uint8_t>> token = ReceiveNtlmToken(stream, key);
      // A server that refuses ends the exchange with its answer, which reads as an empty block.
      if (!token) return {false, "the server refused the Windows account"};
      input = std::move(*token);
    }
    const platform::NtlmStep step = context.Step(input);
    if (step.status == platform::NtlmStatus::kFailed) {
      return {false, "the Windows logon failed: " + step.error};
    }
    // A round without a token sends nothing: the exchange goes on with the server's next
    // token, or ends with its answer when this side is complete.
    if (!step.token.empty() && !SendNtlmToken(stream, key, step.token)) {
      return {false, "an NTLM token could not be encrypted"};
    }
    if (step.status == platform::NtlmStatus::kComplete) return {true, {}};
  }
}

}  // namespace qrv
