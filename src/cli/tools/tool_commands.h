// The administration tools' commands: "shell".
#pragma once

#include <memory>

#include "cli/command.h"

namespace qrv::cli {

class CommandRegistry;

std::unique_ptr<Command> MakeShellCommand();

void AddToolCommands(CommandRegistry& registry);

}  // namespace qrv::cli
