// How the logon commands show an attempt: "name: value" lines and JSON. Never a password or
// a key; only which cipher a logon negotiated.
#pragma once

#include <string>
#include <vector>

#include "cli/json_value.h"
#include "cli/logon/cli_logon.h"

namespace qrv::cli {

// "4120", or "unknown" for a server that did not report it (0).
std::string VersionText(std::int32_t version);

// "AES-256", or "RC4-40 (weak)".
std::string CipherText(SessionCipher cipher);

// One line per hop attempt of the run: "hop "H2": logged on".
std::vector<std::string> HopLines(const LogonRun& run);

// The hops' attempts as a JSON array of {"caption", "internal_id", "outcome"}.
JsonValue HopsJson(const LogonRun& run);

}  // namespace qrv::cli
