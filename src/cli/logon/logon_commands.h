// The commands that talk to a server's logon: "status ENTRY" and "logon ENTRY".
#pragma once

#include <memory>

#include "cli/command.h"

namespace qrv::cli {

class CommandRegistry;

std::unique_ptr<Command> MakeStatusCommand();
std::unique_ptr<Command> MakeLogonCommand();

void AddLogonCommands(CommandRegistry& registry);

}  // namespace qrv::cli
