// The operator console: starts Qt, loads the options and the language, and shows the main
// window on the address book of the data folder.
#include <QApplication>
#include <QCommandLineParser>
#include <QMessageBox>
#include <filesystem>
#include <optional>

#include "addressbook/options_store.h"
#include "app/console_core.h"
#include "app/main_window.h"
#include "base/error.h"
#include "lang/gui_language.h"
#include "lang/language.h"
#include "lang/locale_language_id.h"
#include "platform/folders.h"
#include "screen/render_modes.h"
#include "shell/error_report.h"

namespace {

std::optional<std::filesystem::path> PathOption(const QCommandLineParser& parser,
                                                const QCommandLineOption& option) {
  if (!parser.isSet(option)) return std::nullopt;
  return std::filesystem::path(parser.value(option).toStdU16String());
}

}  // namespace

int main(int argc, char* argv[]) {
  // An error that escapes a window opens the error-report window instead of ending the run.
  qrv::gui::ReportingApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Quorvane"));

  QCommandLineParser parser;
  parser.addHelpOption();
  const QCommandLineOption dataDir(QStringLiteral("data-dir"),
                                   QStringLiteral("The folder of the options and address book."),
                                   QStringLiteral("folder"));
  const QCommandLineOption programDir(QStringLiteral("program-dir"),
                                      QStringLiteral("The folder of the language files."),
                                      QStringLiteral("folder"));
  parser.addOption(dataDir);
  parser.addOption(programDir);
  parser.process(app);

  std::filesystem::path dataFolder;
  std::filesystem::path programFolder;
  try {
    dataFolder = qrv::platform::DataFolder(PathOption(parser, dataDir));
    programFolder = qrv::platform::ProgramFolder(PathOption(parser, programDir));
  } catch (const qrv::Error& error) {
    QMessageBox::critical(nullptr, QStringLiteral("Error"), QString::fromStdString(error.what()));
    return 1;
  }

  qrv::gui::ConsoleSetup setup;
  setup.dataFolder = dataFolder;
  qrv::gui::ConsoleCore core(std::move(setup));

  qrv::Language language(programFolder);
  if (const qrv::LoadResult started =
          language.Start(core.Options().ReadText(qrv::kOptLanguage), qrv::SystemLanguageId());
      !started) {
    QMessageBox::critical(nullptr, QStringLiteral("Error"),
                          QString::fromStdString(started.description));
    return 1;
  }
  qrv::gui::GuiLanguage guiLanguage(language);

  qrv::gui::TfmMain window(guiLanguage, core);
  if (!window.Start()) return 1;
  // Full control and view only open the remote screen window.
  qrv::gui::RenderModes renderModes(window, core, guiLanguage);
  window.show();
  return QApplication::exec();
}
