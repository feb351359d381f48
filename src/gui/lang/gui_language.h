// The language as the windows use it: texts as QString, and the current language file
// applied to windows.
#pragma once

#include <QObject>
#include <QString>
#include <string_view>
#include <utility>

#include "core/lang/language.h"
#include "gui/lang/section_applier.h"

namespace qrv::gui {

// One object for the whole console, made at start after Language::Start() and handed to
// every window. Main thread only, except Text() and Format(), which any thread may call.
class GuiLanguage {
 public:
  explicit GuiLanguage(Language& language, LanguageErrorHandler onError = ShowLanguageErrorBox);

  Language& Core() const { return language_; }

  // The key's text, with its line breaks as Qt writes them ("\n").
  QString Text(std::string_view key) const;
  // Arguments are texts (QString or UTF-8), integers or floating-point numbers.
  template <typename... Args>
  QString Format(std::string_view key, const Args&... args) const {
    return ForQt(language_.Format(key, FormatArgument(args)...));
  }

  // Applies the current language file's section for the object's class to it; nothing
  // before a language has been loaded.
  void Apply(QObject* window) const;

  // Loads the named language and brings every open window up to date: a window that
  // publishes AcceptLanguage re-reads its texts itself, any other gets its section applied.
  // On failure nothing changes. Storing the choice (option 43) is the caller's.
  LoadResult Switch(std::string_view name);

  // Brings every open window up to date with the current language, as Switch does.
  void ApplyToAllWindows() const;

  void SetErrorHandler(LanguageErrorHandler onError) { onError_ = std::move(onError); }

 private:
  static QString ForQt(const std::string& text);
  static std::string FormatArgument(const QString& text) { return text.toStdString(); }
  template <typename T>
  static const T& FormatArgument(const T& value) {
    return value;
  }

  Language& language_;
  LanguageErrorHandler onError_;
};

}  // namespace qrv::gui
