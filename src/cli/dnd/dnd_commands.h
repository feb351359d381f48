// The drag-and-drop commands: "dnd-put" drops local files on the remote screen, "dnd-get"
// drags the files the server offers out of it into a local folder.
#pragma once

#include <memory>

#include "cli/command.h"

namespace qrv::cli {

class CommandRegistry;

std::unique_ptr<Command> MakeDnDPutCommand();
std::unique_ptr<Command> MakeDnDGetCommand();

void AddDnDCommands(CommandRegistry& registry);

}  // namespace qrv::cli
