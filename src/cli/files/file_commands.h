// The file commands: "ls", "get", "put", "rm", "mv-get", "mv-put", "mkdir" and "rename".
#pragma once

#include <memory>

#include "cli/command.h"

namespace qrv::cli {

class CommandRegistry;

std::unique_ptr<Command> MakeLsCommand();
std::unique_ptr<Command> MakeGetCommand();
std::unique_ptr<Command> MakePutCommand();
std::unique_ptr<Command> MakeRmCommand();
std::unique_ptr<Command> MakeMoveGetCommand();
std::unique_ptr<Command> MakeMovePutCommand();
std::unique_ptr<Command> MakeMkdirCommand();
std::unique_ptr<Command> MakeRenameCommand();

void AddFileCommands(CommandRegistry& registry);

}  // namespace qrv::cli
