// What every command works with: the global options, the streams, the data and program
// folders, the options store and the address book, each made on first use.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "cli/json_value.h"

namespace qrv {
class OptionsStore;
class TQRVConnectionManager;
}  // namespace qrv

namespace qrv::cli {

struct GlobalOptions {
  std::optional<std::filesystem::path> dataDir;     // --data-dir
  std::optional<std::filesystem::path> programDir;  // --program-dir
  bool json = false;                                // --json
};

class CliContext {
 public:
  CliContext(GlobalOptions options, std::istream& in, std::ostream& out, std::ostream& err);
  ~CliContext();

  CliContext(const CliContext&) = delete;
  CliContext& operator=(const CliContext&) = delete;

  const GlobalOptions& Options() const noexcept { return options_; }
  bool Json() const noexcept { return options_.json; }
  std::istream& In() noexcept { return in_; }
  std::ostream& Out() noexcept { return out_; }
  std::ostream& Err() noexcept { return err_; }

  // The data folder (--data-dir, else $QUORVANE_DATA_DIR, else the per-user folder) and the
  // program folder. Throw CliError(kFailed) when neither can be found.
  const std::filesystem::path& DataFolder();
  const std::filesystem::path& ProgramFolder();

  // The options of the data folder; reading creates no file.
  const OptionsStore& Store();
  // The same store, for a command that changes options.
  OptionsStore& WritableStore();

  // The address book of the data folder, loaded on first use. A file that cannot be opened
  // ends the command (CliError kFailed, with the console's message "Unable to open file
  // ..."); a damaged one is kept aside first. A file of another kind or an older version is
  // kept aside too, with a warning, and the command goes on with an empty address book.
  TQRVConnectionManager& AddressBook();
  // Saves the address book; CliError(kFailed) when that fails. Warns of entries that another
  // program had added meanwhile and were kept.
  void SaveAddressBook();

  // A line of text for people (not in --json mode) on standard output.
  void PrintLine(std::string_view line);
  // The command's result in --json mode, one document per command.
  void PrintJson(const JsonValue& value);
  // A warning on standard error, in both modes.
  void Warn(std::string_view message);

 private:
  GlobalOptions options_;
  std::istream& in_;
  std::ostream& out_;
  std::ostream& err_;
  std::optional<std::filesystem::path> dataFolder_;
  std::optional<std::filesystem::path> programFolder_;
  std::unique_ptr<OptionsStore> store_;
  std::unique_ptr<TQRVConnectionManager> addressBook_;
};

}  // namespace qrv::cli
