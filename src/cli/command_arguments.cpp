// Parsing a command's options and arguments.
#include "cli/command_arguments.h"

#include <algorithm>
#include <charconv>

#include "cli/cli_error.h"

namespace qrv::cli {

// Parses in one pass from left to right. Positionals keep their order, and options may stand
// anywhere among them. A UsageError is thrown at the first bad word, so nothing after that word is
// checked.
CommandArguments::CommandArguments(std::span<const std::string> arguments,
                                   std::span<const OptionDefinition> options) {
  bool optionsEnded = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // A word is positional if it comes after "--", is shorter than two characters, or does not
    // start with a dash. So "-" alone is positional, but "-x" is looked up as an option.
    if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
      // "-" alone is an argument (standard input, where a command accepts it).
      positionals_.push_back(argument);
      continue;
    }
    if (argument == "--") {
      optionsEnded = true;
      continue;
    }
    // Splits at the first "=" only, so "--text=a=b" names "--text" with the value "a=b". Without
    // any "=", equals is npos and substr takes the whole word as the name.
    const std::size_t equals = argument.find('=');
    const std::string name = argument.substr(0, equals);
    const auto definition =
        std::find_if(options.begin(), options.end(),
                     [&](const OptionDefinition& option) { return option.name == name; });
    if (definition == options.end()) throw UsageError("unknown option " + name);
    // A repeatable option passes this check and is collected in order. Any other option seen
    // before is refused.
    if (values_.contains(name) && !definition->repeatable)
      throw UsageError(name + " is given twice");
    std::string value;
    if (definition->takesValue) {
      // "--port=" gives an empty value, not an error.
      if (equals != std::string::npos) {
        value = argument.substr(equals + 1);
      } else if (i + 1 < arguments.size()) {
        // The next word is the value, even when it begins with a dash ("--password -").
        value = arguments[++i];
      } else {
        throw UsageError(name + " needs a value");
      }
    } else if (equals != std::string::npos) {
      throw UsageError(name + " takes no value");
    }
    // values_.emplace leaves an existing key unchanged, so values_ keeps the first value of a
    // repeatable option while repeated_ gathers every value. A flag stores "".
    if (definition->repeatable) repeated_[name].push_back(value);
    values_.emplace(name, std::move(value));
  }
}

// Repeatable options answer from repeated_. Any other option that was given answers as a
// one-element list, and an option not given answers as an empty list.
std::vector<std::string> CommandArguments::Values(std::string_view option) const {
  const auto found = repeated_.find(option);
  if (found != repeated_.end()) return found->second;
  const auto single = values_.find(option);
  if (single == values_.end()) return {};
  return {single->second};
}

bool CommandArguments::Has(std::string_view option) const {
  return values_.find(option) != values_.end();
}

std::optional<std::string> CommandArguments::Value(std::string_view option) const {
  const auto found = values_.find(option);
  if (found == values_.end()) return std::nullopt;
  return found->second;
}

void CommandArguments::ExpectPositionals(std::size_t count, std::string_view names) const {
  // With count 0, this check failed only because positionals_ has an element, so front() exists.
  // With too many words, positionals_[count] is the first extra one.
  if (positionals_.size() == count) return;
  if (count == 0) throw UsageError("unexpected argument \"" + positionals_.front() + "\"");
  if (positionals_.size() < count) throw UsageError(std::string(names) + " is missing");
  throw UsageError("unexpected argument \"" + positionals_[count] + "\"");
}

std::string CommandArguments::Required(std::string_view option) const {
  std::optional<std::string> value = Value(option);
  if (!value) throw UsageError(std::string(option) + " is required");
  return *value;
}

std::optional<int> ParsePort(std::string_view text) {
  int port = 0;
  // std::from_chars accepts neither "+" nor leading spaces. "80x" stops early and fails the end
  // check. "0" and "-1" parse but fall below 1, and "70000" parses but exceeds 65535. A number too
  // large for int sets an error.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || port < 1 ||
      port > 65535) {
    return std::nullopt;
  }
  return port;
}

}  // namespace qrv::cli
