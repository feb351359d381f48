// Starting with a language and switching to another.
#include "core/lang/language.h"

#include <utility>

#include "core/lang/ascii_text.h"
#include "core/lang/language_choice.h"

namespace qrv {
namespace {

constexpr std::string_view kMessagesSection = "_messages";

}  // namespace

Language::Language(std::filesystem::path programFolder)
    : languageFolder_(LanguageFolder(programFolder)) {}

LoadResult Language::Start(std::string_view optLanguage, int systemLanguageId) {
  // Start only chooses a name; the loading, the English fallback and the failures are all
  // Switch's.
  return Switch(ChooseLanguageName(optLanguage, languageFolder_, systemLanguageId, files_));
}

LoadResult Language::Switch(std::string_view name) {
  const auto file = FindLanguageFile(languageFolder_, name);
  // A failure here returns before any state changes, so the current language stays as it was.
  if (!file) return {LoadStatus::kNotFound, std::string(kLanguageFileNotFound)};
  IniFileLoad load = files_.GetMemIniFile(*file);
  if (!load.result) return std::move(load.result);
  // A text another language's file lacks falls back to English, never to an empty text.
  if (!EqualsIgnoreAsciiCase(file->stem().string(), kDefaultLanguageName)) {
    if (const auto english = FindLanguageFile(languageFolder_, kDefaultLanguageName)) {
      const IniFileLoad base = files_.GetMemIniFile(*english);
      // A failure to read the English file is passed over; the keys then keep their previous
      // texts.
      if (base.result) messages_.LoadFromStrings(base.document->SectionLines(kMessagesSection));
    }
  }
  // Loaded after English, so this language's texts overwrite the English ones.
  messages_.LoadFromStrings(load.document->SectionLines(kMessagesSection));
  // Only the three current members are guarded; the messages were loaded above, outside this lock.
  const auto lock = std::scoped_lock(currentMutex_);
  // Normalised in the same way as the keys of the file cache.
  currentFile_ = file->lexically_normal();
  currentName_ = file->stem().string();
  // Readers that already hold the old document through CurrentDocument keep it alive; only the
  // stored pointer is replaced.
  currentDocument_ = std::move(load.document);
  return {};
}

std::vector<std::string> Language::AvailableLanguages() const {
  return ListLanguages(languageFolder_);
}

std::filesystem::path Language::CurrentFile() const {
  // Returns a copy made under the lock, so a concurrent Switch cannot change it while it is read.
  const auto lock = std::scoped_lock(currentMutex_);
  return currentFile_;
}

std::string Language::CurrentName() const {
  const auto lock = std::scoped_lock(currentMutex_);
  return currentName_;
}

std::shared_ptr<const IniDocument> Language::CurrentDocument() const {
  const auto lock = std::scoped_lock(currentMutex_);
  return currentDocument_;
}

}  // namespace qrv
