// The server peer's side of the Windows-account logon (method 2): the NTLM token loop
// against the accounts of the NTLM user file, then the answer.
#pragma once

#include <string>

#include "core/wire/byte_stream.h"
#include "core/wire/session_key.h"

namespace qrv::server {

struct AcceptedAccount {
  bool accepted = false;
  std::string outcome;  // for the log: the account's name, or why it was refused
};

// Reads the console's tokens and answers each but the last with the next challenge; when
// the exchange completes or fails, sends the answer (1 = accepted, 0 = refused). A console
// that gives up closes the connection: refused, nothing sent. Throws Error for any other
// failure of the stream.
AcceptedAccount AcceptWindowsLogon(IByteStream& stream, const SessionKeyHandle& key);

}  // namespace qrv::server
