// The console's main window.
#pragma once

#include <QMainWindow>

#include "lang/language_window.h"

namespace qrv::gui {

class GuiLanguage;

class TfmMain : public QMainWindow, public ILanguageWindow {
  Q_OBJECT

 public:
  // The language must outlive the window; it has been started (Language::Start).
  explicit TfmMain(GuiLanguage& language, QWidget* parent = nullptr);

  // Applies the window's section of the current language file and re-reads its texts.
  void AcceptLanguage() override;

 private:
  GuiLanguage& language_;
};

}  // namespace qrv::gui
