// The system's NTLM security package: one side of an NTLM authentication whose tokens the
// caller carries over its own connection. GSS-API with the NTLMSSP mechanism on Linux; the
// Windows security packages would serve the same interface there.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace qrv::platform {

// An account given explicitly. The texts are UTF-8.
struct NtlmAccount {
  std::string user;
  std::string domain;
  std::string password;
};

enum class NtlmStatus {
  kContinueNeeded,  // send the token (if any) and pass the peer's answer to the next step
  kComplete,        // authenticated; a last token (if any) still goes to the peer
  kFailed,          // the exchange is over and failed
};

struct NtlmStep {
  NtlmStatus status = NtlmStatus::kFailed;
  std::vector<std::uint8_t> token;  // raw NTLMSSP message for the peer; may be empty
  std::string error;                // why it failed (never a password)
};

// One side of one exchange: the console's (client) or the server peer's (acceptor).
// Not for use from two threads at once.
class INtlmContext {
 public:
  virtual ~INtlmContext() = default;
  // The first client step takes an empty input.
  virtual NtlmStep Step(std::span<const std::uint8_t> input) = 0;
  // The acceptor's authenticated account ("DOMAIN\user") after kComplete; empty otherwise.
  virtual std::string PeerName() const = 0;
};

struct NtlmStart {
  std::unique_ptr<INtlmContext> context;  // empty when no credentials could be had
  std::string error;                      // why not (never a password)
};

// The client side. With an account, its credentials; without, the credentials the system
// keeps for the user running this program (on Linux: the NTLMSSP mechanism's user file,
// named by NTLM_USER_FILE). Fails, without any waiting, when there are none.
NtlmStart StartNtlmClient(const std::optional<NtlmAccount>& account);

// The acceptor side, checking accounts against the system's account store (on Linux: the
// user file chosen with UseNtlmUserFile, or named by NTLM_USER_FILE).
NtlmStart StartNtlmAcceptor();

// Linux: makes the mechanism read accounts ("DOMAIN:user:password" lines) from this file.
// It is read from the environment, so call it before the program starts any thread.
void UseNtlmUserFile(const std::filesystem::path& file);

// Whether the NTLM mechanism is installed at all (on Linux: registered with GSS-API).
bool NtlmAvailable();

}  // namespace qrv::platform
