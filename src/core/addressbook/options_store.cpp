// Reading and writing numbered options in the options file.
#include "core/addressbook/options_store.h"

#include <pugixml.hpp>

#include <system_error>

#include "core/addressbook/xml_file.h"
#include "core/base/error.h"
#include "core/base/log.h"
#include "core/platform/file_lock.h"
#include "core/platform/file_system.h"
#include "core/platform/local_clock.h"

namespace qrv {
namespace {

// Damaged files kept beside the options file; beyond this many the write is refused rather
// than losing one of them.
constexpr int kMaxDamagedCopies = 1000;

// For example, Describe gives "option optPort (20)". Every log message of the store uses this
// prefix.
std::string Describe(const OptionInfo& info) {
  return "option " + std::string(info.name) + " (" + std::to_string(info.number) + ")";
}

// reset() discards whatever was loaded, including the content of a damaged file. The root then
// gets the version attribute that a new file needs.
void StartEmptyDocument(pugi::xml_document& document) {
  document.reset();
  pugi::xml_node root = document.append_child(std::string(OptionsStore::kRootName).c_str());
  root.append_attribute("version").set_value(std::string(kXmlFileVersion).c_str());
}

}  // namespace

// An empty date source falls back to the local clock's date, so DefaultValue can always call
// today_.
OptionsStore::OptionsStore(std::filesystem::path dataFolder, DateSource today)
    : dataFolder_(std::move(dataFolder)), today_(std::move(today)) {
  if (!today_) today_ = platform::LocalDateToday;
}

// Unknown numbers give nullopt. A boolean's table default of 1 or 0 becomes true or false. The
// date default is computed on every call as today minus kUpdateLastDefaultAge days, so it moves
// with the clock.
std::optional<OptionValue> OptionsStore::DefaultValue(int number) const {
  const OptionInfo* info = FindOption(number);
  if (info == nullptr) return std::nullopt;
  switch (info->type) {
    case OptionType::kInteger:
      return OptionValue(static_cast<int>(info->integerDefault));
    case OptionType::kBoolean:
      return OptionValue(info->integerDefault != 0);
    case OptionType::kText:
      return OptionValue(std::string(info->textDefault));
    case OptionType::kDate:
      return OptionValue(
          OptionDate(std::chrono::sys_days(today_()) - std::chrono::days(kUpdateLastDefaultAge)));
  }
  // This is reached only when the type holds a value outside the four enumerators.
  return std::nullopt;
}

// The file is loaded again on every read, with no cache, so a change written by another program is
// seen by the next read. The stored text is returned untyped, even for integer options; the Read*
// methods convert it.
std::optional<OptionValue> OptionsStore::ReadOption(int number) const {
  const OptionInfo* info = FindOption(number);
  if (info == nullptr) return std::nullopt;
  std::lock_guard lock(mutex_);
  pugi::xml_document document;
  const XmlLoadResult loaded = LoadXmlFile(FilePath(), document);
  if (loaded) {
    const pugi::xml_node element =
        document.document_element().child(std::string(info->name).c_str());
    // An empty element such as <optPort/> returns "" as stored text, not the default. ReadInt then
    // finds that "" does not parse and logs a warning before using the default.
    if (element) return OptionValue(std::string(element.text().get()));
  } else if (loaded.status != XmlFileStatus::kMissing) {
    // A missing file is the normal state before the first write and is not logged. Other problems
    // are logged once for each distinct description.
    ReportFileProblemOnce(loaded.description + "; the options' defaults are used");
  }
  return DefaultValue(number);
}

bool OptionsStore::WriteOption(int number, const OptionValue& value) {
  const OptionInfo* info = FindOption(number);
  if (info == nullptr) return false;
  const std::string text = OptionValueToText(value);
  // pugixml takes the text as a C string, so a NUL would silently cut the stored value short.
  if (text.find('\0') != std::string::npos) {
    Log(LogLevel::kError, Describe(*info) + ": a text with a NUL character cannot be stored");
    return false;
  }
  // The date's text must read back as the same date. A year outside 0 to 9999 prints in a form
  // ParseOptionDate refuses, so that date is refused here instead of being stored as text that
  // would read back as the default.
  if (const OptionDate* date = std::get_if<OptionDate>(&value);
      date != nullptr && ParseOptionDate(text) != *date) {
    Log(LogLevel::kError, Describe(*info) + ": the date cannot be stored");
    return false;
  }

  // mutex_ orders this process's threads. The file lock taken below orders other processes.
  std::lock_guard lock(mutex_);
  try {
    platform::EnsureFolderExists(dataFolder_);
    // Another program (a second console, the command-line client) may change another option
    // meanwhile: the whole read, change and write happens under the file lock, so neither
    // write loses the other's option.
    const platform::FileLock fileLock(LockFilePath());
    pugi::xml_document document;
    const XmlLoadResult loaded = LoadXmlFile(FilePath(), document);
    switch (loaded.status) {
      case XmlFileStatus::kLoaded:
        break;
      case XmlFileStatus::kMissing:
        StartEmptyDocument(document);
        break;
      case XmlFileStatus::kUnreadable:
        // Not known to be damaged: replacing it could lose every option.
        Log(LogLevel::kError, loaded.description + "; " + Describe(*info) + " was not stored");
        return false;
      case XmlFileStatus::kDamaged:
        // A damaged file is moved aside, not overwritten. If it cannot be moved, nothing is
        // written, so its content is kept.
        if (!KeepDamagedFile()) {
          Log(LogLevel::kError, loaded.description + "; it could not be moved aside, so " +
                                    Describe(*info) + " was not stored");
          return false;
        }
        StartEmptyDocument(document);
        break;
    }

    pugi::xml_node root = document.document_element();
    const std::string name(info->name);
    pugi::xml_node element = root.child(name.c_str());
    // An option absent from the file is appended as the last child of the root.
    if (!element) element = root.append_child(name.c_str());
    // The element holds the value alone, whatever a hand edit may have put into it.
    while (pugi::xml_node child = element.first_child())
      element.remove_child(child);
    element.append_child(pugi::node_pcdata).set_value(text.c_str());

    // A failure while saving, like a failure in the folder or lock steps above, lands in the catch
    // below when it is thrown as an Error.
    SaveXmlFile(FilePath(), document);
  } catch (const Error& error) {
    Log(LogLevel::kError, std::string(error.what()) + "; " + Describe(*info) + " was not stored");
    return false;
  }
  // After a successful write the file is new, so a later problem is logged again even if its
  // description matches an earlier one. reportedValues_ is left as it is.
  std::lock_guard reportedLock(reportedMutex_);
  reportedFileProblems_.clear();  // a new file: report its problems afresh
  return true;
}

// The names tried are FilePath() plus ".damaged", then ".damaged-2" up to ".damaged-1000", and the
// first name that does not exist is used. For example, when ".damaged" and ".damaged-2" exist, the
// file becomes ".damaged-3". A name whose existence cannot be checked is skipped. A failed rename,
// or all names taken, gives false.
bool OptionsStore::KeepDamagedFile() const {
  const std::filesystem::path path = FilePath();
  for (int copy = 1; copy <= kMaxDamagedCopies; ++copy) {
    std::filesystem::path target = path;
    // += appends to the whole file name, extension included, so the copy keeps the original name
    // as its prefix.
    target += copy == 1 ? std::string(".damaged") : ".damaged-" + std::to_string(copy);
    std::error_code error;
    if (std::filesystem::exists(target, error) || error) continue;
    std::filesystem::rename(path, target, error);
    if (error) return false;
    Log(LogLevel::kWarning, "the damaged options file was kept as \"" + target.string() +
                                "\" and replaced by a new one");
    return true;
  }
  return false;
}

// The key is the option's number together with the offending value. Each distinct bad value of an
// option is logged once per store, while a new bad value is logged again. The lock is released
// before Log is called.
void OptionsStore::ReportOnce(LogLevel level, int number, const std::string& value,
                              const std::string& message) const {
  {
    std::lock_guard lock(reportedMutex_);
    if (!reportedValues_.emplace(number, value).second) return;
  }
  Log(level, message);
}

// The set is cleared by each successful WriteOption, so the same description can be logged again
// after a new file is written.
void OptionsStore::ReportFileProblemOnce(const std::string& description) const {
  {
    std::lock_guard lock(reportedMutex_);
    if (!reportedFileProblems_.insert(description).second) return;
  }
  Log(LogLevel::kWarning, description);
}

// There are four outcomes. An unnamed number logs an error and gives the fallback. Stored text or
// a default that converts is returned. A default that does not convert means the wrong Read*
// method was used: an error is logged once and the fallback is returned. Otherwise the stored text
// is bad: a warning is logged once and the default is used.
template <typename T, typename Convert>
T OptionsStore::ReadAs(Option option, Convert convert, std::string_view typeName,
                       T fallback) const {
  const OptionInfo* info = FindOption(option);
  const std::optional<OptionValue> value = ReadOption(option);
  if (info == nullptr || !value) {
    Log(LogLevel::kError,
        "option " + std::to_string(static_cast<int>(option)) + " has no name; it reads as nothing");
    return fallback;
  }
  if (std::optional<T> converted = convert(*value)) return *std::move(converted);
  // DefaultValue cannot be null here, because info was found above.
  std::optional<T> fromDefault = convert(*DefaultValue(option));
  if (!fromDefault) {
    // The default itself does not convert: the caller asked for the wrong type.
    ReportOnce(LogLevel::kError, info->number, "type " + std::string(typeName),
               Describe(*info) + " is not read as " + std::string(typeName));
    return fallback;
  }
  // Only stored text gets here: defaults are already typed.
  const std::string stored = OptionValueToText(*value);
  // For a secret option, both the key and the message leave the stored text out, so it never
  // reaches the log. All bad values of that option then share one key and are reported only once.
  // A typical message reads: option optPort (20): the stored value "abc" is not an integer; the
  // default is used.
  ReportOnce(LogLevel::kWarning, info->number, info->secret ? std::string() : stored,
             Describe(*info) + ": the stored value " +
                 (info->secret ? std::string() : "\"" + stored + "\" ") + "is not " +
                 std::string(typeName) + "; the default is used");
  return *std::move(fromDefault);
}

// The fallback of 0 appears only for unnamed numbers or a wrong type. For example,
// ReadInt(kOptLanguage) with nothing stored finds that the text default "" does not parse, logs an
// error and gives 0.
int OptionsStore::ReadInt(Option option) const {
  return ReadAs<int>(option, OptionValueToInteger, "an integer", 0);
}

// Stored text "1" reads as true. Reading an integer option, whose int default does not convert,
// logs an error and gives false.
bool OptionsStore::ReadBool(Option option) const {
  return ReadAs<bool>(option, OptionValueToBoolean, "a boolean", false);
}

// Every value converts to text, so this never falls back. An integer option gives its decimal
// text; kOptPort with nothing stored gives "5650".
std::string OptionsStore::ReadText(Option option) const {
  return ReadAs<std::string>(
      option, [](const OptionValue& value) { return std::optional(OptionValueToText(value)); },
      "a text", std::string());
}

// The fallback, sys_days(), is the system clock's epoch day. For kOptUpdateLast, a stored text
// that does not parse gives today's computed default instead.
OptionDate OptionsStore::ReadDate(Option option) const {
  return ReadAs<OptionDate>(option, OptionValueToDate, "a date",
                            OptionDate(std::chrono::sys_days()));
}

}  // namespace qrv
