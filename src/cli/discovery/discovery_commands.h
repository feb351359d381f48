// The server search command: "scan".
#pragma once

#include <memory>

#include "cli/command.h"

namespace qrv::cli {

class CommandRegistry;

std::unique_ptr<Command> MakeScanCommand();

void AddDiscoveryCommands(CommandRegistry& registry);

}  // namespace qrv::cli
