// Identities of address-book entries, groups and logons: random GUID texts.
#pragma once

#include <string>
#include <string_view>

namespace qrv {

// A new random (version 4) GUID as 38 characters, braced and upper-case:
// "{1B4E28BA-2FA1-4D2E-883F-0016D3CCA427}".
std::string GenerateUID();

// Whether the text has exactly that form (any version), as a check on stored identities.
bool IsUID(std::string_view text) noexcept;

}  // namespace qrv
