// The remote-screen commands: "screenshot", "type" and "click".
#pragma once

namespace qrv::cli {

class CommandRegistry;

void AddScreenCommands(CommandRegistry& registry);

}  // namespace qrv::cli
