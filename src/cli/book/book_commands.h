// The address-book commands: "book list", "book show", "book add", "book remove",
// "book groups", "book add-group", "book import", "book merge" and "book export".
#pragma once

#include <memory>

#include "cli/command.h"

namespace qrv::cli {

class CommandRegistry;

std::unique_ptr<Command> MakeBookListCommand();
std::unique_ptr<Command> MakeBookShowCommand();
std::unique_ptr<Command> MakeBookAddCommand();
std::unique_ptr<Command> MakeBookRemoveCommand();
std::unique_ptr<Command> MakeBookGroupsCommand();
std::unique_ptr<Command> MakeBookAddGroupCommand();
// Import replaces the address book with the file's; merge appends the file's entries.
std::unique_ptr<Command> MakeBookImportCommand();
std::unique_ptr<Command> MakeBookMergeCommand();
std::unique_ptr<Command> MakeBookExportCommand();

void AddBookCommands(CommandRegistry& registry);

}  // namespace qrv::cli
