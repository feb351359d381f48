// The console's side of the Windows-account logon (method 2): the NTLM token loop over the
// logon session, every token an encrypted block under the new session key.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "core/platform/ntlm_security.h"
#include "core/wire/byte_stream.h"
#include "core/wire/session_key.h"

namespace qrv {

// Starts the console's side of an NTLM exchange: platform::StartNtlmClient, or a stand-in.
using NtlmClientStarter =
    std::function<platform::NtlmStart(const std::optional<platform::NtlmAccount>&)>;

struct WindowsLogonResult {
  // The console's side completed and every token was sent: the server's answer follows.
  bool complete = false;
  std::string error;  // why not (never a password)
};

// Runs the loop: the console's first token, then as long as its side needs another round,
// the server's token in and the next one out. Without an account the credentials the
// system keeps for this user are used. When there are none, or a step fails, it returns at
// once without waiting for anything more from the server: the caller ends the session, and
// the server sees the connection close. Throws Error when the stream fails.
WindowsLogonResult RunWindowsLogon(IByteStream& stream, const SessionKeyHandle& key,
                                   const std::optional<platform::NtlmAccount>& account,
                                   const NtlmClientStarter& start);

}  // namespace qrv
