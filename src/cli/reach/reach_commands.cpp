// Registering the reachability commands.
#include "cli/reach/reach_commands.h"

#include "cli/command_registry.h"

namespace qrv::cli {

void AddReachCommands(CommandRegistry& registry) {
  registry.Add(MakePingCommand());
  registry.Add(MakeWolCommand());
  registry.Add(MakeRouteCommand());
}

}  // namespace qrv::cli
