// The numbered options in the data folder's "config_3.xml": every read and every write is
// one whole-file operation under the options lock, with no cache in between.
#pragma once

#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "core/addressbook/option_table.h"
#include "core/addressbook/option_value.h"
#include "core/base/log.h"

namespace qrv {

class OptionsStore {
 public:
  static constexpr std::string_view kFileName = "config_3.xml";
  static constexpr std::string_view kRootName = "options";
  // Option 24's default is this many days before today, so that a first run checks for
  // updates soon without doing so at the very first start.
  static constexpr int kUpdateLastDefaultAge = 50;

  // Where "today" comes from; tests pass a fixed date.
  using DateSource = std::function<OptionDate()>;

  // dataFolder is the data folder of this run; it is created with the first write. One store
  // serves a data folder in a process: pass it to whoever needs options.
  explicit OptionsStore(std::filesystem::path dataFolder, DateSource today = {});

  OptionsStore(const OptionsStore&) = delete;
  OptionsStore& operator=(const OptionsStore&) = delete;

  const std::filesystem::path& DataFolder() const noexcept { return dataFolder_; }
  std::filesystem::path FilePath() const { return dataFolder_ / kFileName; }
  // The lock file every program takes while it changes the options file.
  std::filesystem::path LockFilePath() const { return dataFolder_ / "config_3.xml.lock"; }

  // The option's default in its own type (option 24: today minus 50 days); nullopt for a
  // number without a name.
  std::optional<OptionValue> DefaultValue(int number) const;

  // The stored text when the file has the option, otherwise the default in its own type;
  // nullopt for a number without a name. A missing, unreadable or damaged file reads as
  // all defaults (a damaged one is reported once). Never creates a file or a folder.
  std::optional<OptionValue> ReadOption(int number) const;

  // Stores the value's text form as the option's element, appended at the end when the file
  // has none yet. Creates the data folder and the file as needed. A damaged file is kept
  // beside the new one as "config_3.xml.damaged" (then "...damaged-2" and so on) and
  // replaced by a file holding only this option. False, with the reason logged, for a
  // number without a name, a value that cannot be stored (a text holding a NUL character,
  // a date outside the years 0..9999) or a file that cannot be read or written; the file
  // is then unchanged.
  bool WriteOption(int number, const OptionValue& value);
  bool WriteOption(int number, std::string_view text) {
    return WriteOption(number, OptionValue(std::string(text)));
  }
  bool WriteOption(int number, const char* text) {
    return WriteOption(number, std::string_view(text));
  }

  // The option converted to the caller's type. A stored value that does not convert counts
  // as the default and is reported once per option and value (a secret option's value is
  // never logged). Asking an option for a type its default does not convert to is a
  // mistake of the caller: it is reported and gives 0, false, "" or 1970-01-01.
  int ReadInt(Option option) const;
  bool ReadBool(Option option) const;
  std::string ReadText(Option option) const;
  OptionDate ReadDate(Option option) const;

 private:
  template <typename T, typename Convert>
  T ReadAs(Option option, Convert convert, std::string_view typeName, T fallback) const;

  // Logs the message unless one was logged for this option and value before.
  void ReportOnce(LogLevel level, int number, const std::string& value,
                  const std::string& message) const;
  void ReportFileProblemOnce(const std::string& description) const;
  // Moves a damaged options file aside; false when no free name was found or the move failed.
  bool KeepDamagedFile() const;

  std::filesystem::path dataFolder_;
  DateSource today_;

  // The options lock: held for the whole of every read and write.
  mutable std::mutex mutex_;

  // What was already reported, so that a value read in a loop is logged once.
  mutable std::mutex reportedMutex_;
  mutable std::set<std::pair<int, std::string>> reportedValues_;
  mutable std::set<std::string> reportedFileProblems_;
};

}  // namespace qrv
