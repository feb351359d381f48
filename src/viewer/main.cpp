// The operator console: starts Qt, loads the language and shows the main window.
#include <QApplication>
#include <QMessageBox>
#include <filesystem>

#include "app/main_window.h"
#include "lang/gui_language.h"
#include "lang/language.h"
#include "lang/locale_language_id.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Quorvane"));

  // The program folder is the executable's folder and no language is named by the options
  // until the program folder and option 43 are wired in from the options store.
  const std::filesystem::path programFolder(QApplication::applicationDirPath().toStdU16String());
  const std::string optLanguage;
  qrv::Language language(programFolder);
  if (const qrv::LoadResult started = language.Start(optLanguage, qrv::SystemLanguageId());
      !started) {
    QMessageBox::critical(nullptr, QStringLiteral("Error"),
                          QString::fromStdString(started.description));
    return 1;
  }
  qrv::gui::GuiLanguage guiLanguage(language);

  qrv::gui::TfmMain window(guiLanguage);
  window.show();
  return QApplication::exec();
}
