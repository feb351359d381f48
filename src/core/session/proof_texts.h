// The fixed texts a console encrypts with a session key to show a server that it holds that
// key: one for re-logons, one for each hop of a cascade. Console and server peer share them.
#pragma once

#include <string_view>

namespace qrv {

// 21 characters, encrypted as UTF-16 text at the start of a logon.
inline constexpr std::string_view kLogonProofText = "Quorvane-logon-proof!";
// 19 characters, encrypted as UTF-16 text and Base64-encoded into each hop's line.
inline constexpr std::string_view kCascadeProofText = "Quorvane-cascade-ok";

static_assert(kLogonProofText.size() == 21);
static_assert(kCascadeProofText.size() == 19);

}  // namespace qrv
