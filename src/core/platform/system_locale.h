// The locale the user chose for the texts of programs, as the system names it.
#pragma once

#include <string>

namespace qrv::platform {

// The messages locale in POSIX form ("de_DE.UTF-8", "en_GB", "C"); "C" when none is set.
std::string SystemMessagesLocale();

}  // namespace qrv::platform
