// Who and where this console runs: the names a text message gives as its sender.
#pragma once

#include <string>

namespace qrv::platform {

// The account name of the user running the program; empty when it cannot be read.
std::string LocalUserName();
// This computer's name; empty when it cannot be read.
std::string LocalComputerName();

}  // namespace qrv::platform
