// The logon commands, in the order the help lists them.
#include "logon/logon_commands.h"

#include "command_registry.h"

namespace qrv::cli {

void AddLogonCommands(CommandRegistry& registry) {
  registry.Add(MakeStatusCommand());
  registry.Add(MakeLogonCommand());
}

}  // namespace qrv::cli
