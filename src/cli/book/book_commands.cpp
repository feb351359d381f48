// The address-book commands, in the order the help lists them.
#include "cli/book/book_commands.h"

#include "cli/command_registry.h"

namespace qrv::cli {

void AddBookCommands(CommandRegistry& registry) {
  registry.Add(MakeBookListCommand());
  registry.Add(MakeBookShowCommand());
  registry.Add(MakeBookAddCommand());
  registry.Add(MakeBookRemoveCommand());
  registry.Add(MakeBookGroupsCommand());
  registry.Add(MakeBookAddGroupCommand());
  registry.Add(MakeBookImportCommand());
  registry.Add(MakeBookMergeCommand());
  registry.Add(MakeBookExportCommand());
}

}  // namespace qrv::cli
