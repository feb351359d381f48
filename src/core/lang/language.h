// The program's current language: the message table, the cache of parsed language files and
// the file in use. One object is made at start and passed to whoever shows texts.
#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "core/lang/ini_document.h"
#include "core/lang/lng_files_manager.h"
#include "core/lang/load_result.h"
#include "core/lang/text_messages.h"

namespace qrv {

// Text(), Format() and Messages() may be used from any thread. Start() and Switch() belong
// to the thread that owns the windows; they leave the language as it was when they fail.
class Language {
 public:
  // programFolder holds the "lang" folder of language files.
  explicit Language(std::filesystem::path programFolder);

  // Chooses the language (option 43's value, else the file serving the system's language,
  // else English; see ChooseLanguageName) and loads it. Fails with "Language file not
  // found!" when the chosen language has no file.
  LoadResult Start(std::string_view optLanguage, int systemLanguageId);

  // Loads the named language's "_messages" over the current texts, after English's when it is
  // another language: a key the file lacks has its English text (or, with no English file,
  // keeps its old one). The caller then applies the file to its windows and stores the name
  // in option 43.
  LoadResult Switch(std::string_view name);

  // The languages the folder offers, for a language choice.
  std::vector<std::string> AvailableLanguages() const;
  const std::filesystem::path& Folder() const { return languageFolder_; }

  std::string Text(std::string_view key) const { return messages_.Text(key); }
  template <typename... Args>
  std::string Format(std::string_view key, const Args&... args) const {
    return messages_.Format(key, args...);
  }
  const TTextMessages& Messages() const { return messages_; }

  // The file in use and its parsed document, for applying window sections. Empty before a
  // successful Start().
  std::filesystem::path CurrentFile() const;
  std::string CurrentName() const;
  std::shared_ptr<const IniDocument> CurrentDocument() const;

  TLngFilesManager& Files() { return files_; }

 private:
  const std::filesystem::path languageFolder_;
  TLngFilesManager files_;
  TTextMessages messages_;

  mutable std::mutex currentMutex_;  // guards the three members below
  std::filesystem::path currentFile_;
  std::string currentName_;
  std::shared_ptr<const IniDocument> currentDocument_;
};

}  // namespace qrv
