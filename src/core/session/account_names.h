// The Windows user names and domains a console remembers, as comma text: an entry's
// FLoginList and FDomainList, and the options optRemoteUserList and optRemoteDomainList.
#pragma once

#include <string>
#include <string_view>

namespace qrv {

// The list with the name added at its end, unless it holds it already (Windows compares
// account names without regard to case) or the name is empty.
std::string RememberAccountName(std::string_view commaText, std::string_view name);

}  // namespace qrv
