// The commands of the client, found by their names' words.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "cli/command.h"

namespace qrv::cli {

class CommandRegistry {
 public:
  void Add(std::unique_ptr<Command> command);

  // The command whose name matches the most leading words; words says how many it took.
  // Null when none matches.
  Command* Find(std::span<const std::string> arguments, std::size_t& words) const;

  // The commands whose name starts with the words ("book" lists every book command), in
  // the order they were added.
  std::vector<const Command*> Under(std::span<const std::string> words) const;

  const std::vector<std::unique_ptr<Command>>& All() const noexcept { return commands_; }

 private:
  std::vector<std::unique_ptr<Command>> commands_;
};

// Splits a command name into its words.
std::vector<std::string> CommandWords(std::string_view name);

}  // namespace qrv::cli
