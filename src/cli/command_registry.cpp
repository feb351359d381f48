// Finding commands by name.
#include "cli/command_registry.h"

namespace qrv::cli {

std::vector<std::string> CommandWords(std::string_view name) {
  std::vector<std::string> words;
  std::size_t start = 0;
  while (start < name.size()) {
    // A missing space gives npos, which is clamped to the end. Consecutive spaces give empty
    // pieces, which are skipped, so "book  list" splits like "book list" and a name of only spaces
    // has no words.
    const std::size_t end = std::min(name.find(' ', start), name.size());
    if (end > start) words.emplace_back(name.substr(start, end - start));
    start = end + 1;
  }
  return words;
}

void CommandRegistry::Add(std::unique_ptr<Command> command) {
  commands_.push_back(std::move(command));
}

Command* CommandRegistry::Find(std::span<const std::string> arguments, std::size_t& words) const {
  Command* best = nullptr;
  words = 0;
  for (const auto& command : commands_) {
    const std::vector<std::string> name = CommandWords(command->Name());
    // Only a strictly longer name can replace the best match. With the arguments "book list x",
    // "book list" beats "book". Of two equal names, the first added wins, and a wordless name is
    // never found.
    if (name.size() > arguments.size() || name.size() <= words) continue;
    if (std::equal(name.begin(), name.end(), arguments.begin())) {
      best = command.get();
      words = name.size();
    }
  }
  return best;
}

std::vector<const Command*> CommandRegistry::Under(std::span<const std::string> words) const {
  std::vector<const Command*> found;
  for (const auto& command : commands_) {
    const std::vector<std::string> name = CommandWords(command->Name());
    // An empty words span matches every command.
    if (name.size() >= words.size() && std::equal(words.begin(), words.end(), name.begin())) {
      found.push_back(command.get());
    }
  }
  return found;
}

}  // namespace qrv::cli
