// The interface of windows that re-read their texts when the language changes.
#pragma once

namespace qrv::gui {

// A window publishes AcceptLanguage by deriving from this. After a language switch it is
// called on every open window that has it, instead of applying the window's section from
// outside: the window applies its own section and re-reads its message texts.
class ILanguageWindow {
 public:
  virtual void AcceptLanguage() = 0;

 protected:
  ILanguageWindow() = default;
  ~ILanguageWindow() = default;
  ILanguageWindow(const ILanguageWindow&) = default;
  ILanguageWindow& operator=(const ILanguageWindow&) = default;
};

}  // namespace qrv::gui
