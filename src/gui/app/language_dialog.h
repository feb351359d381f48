// TfmLanguage: choosing the language of the console among the language files of the program
// folder.
#pragma once

#include <QDialog>
#include <QListWidget>

#include "gui/lang/language_window.h"

namespace qrv::gui {

class GuiLanguage;

class TfmLanguage final : public QDialog, public ILanguageWindow {
  Q_OBJECT

 public:
  explicit TfmLanguage(GuiLanguage& language, QWidget* parent = nullptr);
  void AcceptLanguage() override;

  // The language chosen (a file name without its extension); empty when none is.
  QString Chosen() const;
  QListWidget* Languages() const { return list_; }

 private:
  GuiLanguage& language_;
  QListWidget* list_;
};

}  // namespace qrv::gui
