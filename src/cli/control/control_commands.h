// The commands that speak the command channel and the upgrade session: run a program, shut
// down, send a message, the task lists and their actions, the clipboard, the monitors, a
// thumbnail, the keep-alive and the server upgrade.
#pragma once

#include <memory>

#include "cli/command.h"

namespace qrv::cli {

class CommandRegistry;

std::unique_ptr<Command> MakeExecCommand();
std::unique_ptr<Command> MakeShutdownCommand();
std::unique_ptr<Command> MakeMessageCommand();
std::unique_ptr<Command> MakeKeepAliveCommand();
std::unique_ptr<Command> MakePsCommand();
std::unique_ptr<Command> MakeWindowsCommand();
std::unique_ptr<Command> MakeServicesCommand();
std::unique_ptr<Command> MakeKillCommand();
std::unique_ptr<Command> MakeCloseWindowCommand();
std::unique_ptr<Command> MakeServiceCommand();
std::unique_ptr<Command> MakeClipboardCommand();
std::unique_ptr<Command> MakeMonitorsCommand();
std::unique_ptr<Command> MakeThumbnailCommand();
std::unique_ptr<Command> MakeUpgradeCommand();

void AddControlCommands(CommandRegistry& registry);

}  // namespace qrv::cli
