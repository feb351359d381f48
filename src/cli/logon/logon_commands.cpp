// The logon commands, in the order the help lists them.
#include "cli/logon/logon_commands.h"

#include "cli/command_registry.h"

namespace qrv::cli {

void AddLogonCommands(CommandRegistry& registry) {
  registry.Add(MakeStatusCommand());
  registry.Add(MakeLogonCommand());
}

}  // namespace qrv::cli
