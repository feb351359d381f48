// The reachability commands: "ping", "wol" and "route".
#pragma once

#include <memory>

#include "cli/command.h"

namespace qrv::cli {

class CommandRegistry;

std::unique_ptr<Command> MakePingCommand();
std::unique_ptr<Command> MakeWolCommand();
std::unique_ptr<Command> MakeRouteCommand();

void AddReachCommands(CommandRegistry& registry);

}  // namespace qrv::cli
