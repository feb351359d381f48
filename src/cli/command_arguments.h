// A command's own options and arguments: options may stand before or after the arguments,
// "--" ends the options, and "--name=value" is the same as "--name value".
#pragma once

#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qrv::cli {

struct OptionDefinition {
  std::string_view name;  // with its dashes: "--port"
  bool takesValue = false;
  bool repeatable = false;  // may be given more than once; Values() has every value in order
};

class CommandArguments {
 public:
  // Throws UsageError for an option the command does not have, a value that is missing, an
  // option given twice, or a value given to an option that takes none.
  CommandArguments(std::span<const std::string> arguments,
                   std::span<const OptionDefinition> options);

  const std::vector<std::string>& Positionals() const noexcept { return positionals_; }
  bool Has(std::string_view option) const;
  // The option's value; nullopt when it was not given.
  std::optional<std::string> Value(std::string_view option) const;
  // Every value of a repeatable option, in the order given.
  std::vector<std::string> Values(std::string_view option) const;

  // Throws UsageError unless there are exactly that many arguments; names says what they are
  // ("ENTRY", "FILE").
  void ExpectPositionals(std::size_t count, std::string_view names) const;
  // The option's value; throws UsageError when it was not given.
  std::string Required(std::string_view option) const;

 private:
  std::vector<std::string> positionals_;
  std::map<std::string, std::string, std::less<>> values_;  // flags map to ""; the first value
  std::map<std::string, std::vector<std::string>, std::less<>> repeated_;
};

// A decimal TCP port, 1 to 65535; nullopt for anything else.
std::optional<int> ParsePort(std::string_view text);

}  // namespace qrv::cli
