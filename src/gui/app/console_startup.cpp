// The console's start-up sequence.
#include "gui/app/console_startup.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QSystemTrayIcon>
#include <cstdio>
#include <filesystem>
#include <optional>

#include "core/addressbook/options_store.h"
#include "core/base/error.h"
#include "core/base/log.h"
#include "core/lang/language.h"
#include "core/lang/locale_language_id.h"
#include "core/platform/folders.h"
#include "core/platform/private_folder.h"
#include "core/startup/command_line.h"
#include "gui/app/command_line_runner.h"
#include "gui/app/console_core.h"
#include "gui/app/main_window.h"
#include "gui/app/single_instance.h"
#include "gui/discovery/callback_module.h"
#include "gui/discovery/callback_options_page.h"
#include "gui/filetransfer/file_modes.h"
#include "gui/lang/gui_language.h"
#include "gui/options/options_dialog.h"
#include "gui/screen/render_modes.h"
#include "gui/shell/error_report.h"
#include "gui/shell/main_window_shell.h"
#include "gui/shell/tray_controller.h"

namespace qrv::gui {
namespace {

constexpr const char* kUsage =
    "Usage: quorvane [--data-dir FOLDER] [--program-dir FOLDER] [MODE] [NAME:caption | ID:id]\n"
    "                [PASSWORD:password | PASSWORD-FILE:file] [SHUTDOWN kind] [FILENAME:program]\n"
    "                [HIDDEN]\n"
    "Modes: /FULLCONTROL /VIEWONLY /FTP /OVERLAY /SHUTDOWN /TASKMANAGER /REMOTEEXECUTE /TELNET\n"
    "       /DEVICEMANAGER /RDP /CHAT /SCREENRECORD /SEND_MESSAGE\n"
    "Shutdown kinds: /RESTART /POWEROFF /SWITCHOFF /LOCK\n"
    "A console already running for this user receives the command line instead.\n";

// The message of a language that cannot be loaded; no language text exists to say it.
constexpr const char* kLanguageNotFound = "Language file not found!";

std::optional<std::filesystem::path> PathOf(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  return std::filesystem::path(*text);
}

}  // namespace

ConsoleStartup::ConsoleStartup(StartupSettings settings) : settings_(std::move(settings)) {}

ConsoleStartup::~ConsoleStartup() {
  // The runner and the window use the core; the socket goes last, so no later console
  // starts while this one is still closing.
  runner_.reset();
  callback_.reset();
  renderModes_.reset();
  window_.reset();
  guiLanguage_.reset();
  language_.reset();
  core_.reset();
  instance_.reset();
}

void ConsoleStartup::ShowError(const QString& text, const QString& details) const {
  if (settings_.showError) {
    settings_.showError(text, details);
    return;
  }
  QMessageBox box(QMessageBox::Critical, QStringLiteral("Error"), text);
  if (!details.isEmpty()) box.setInformativeText(details);
  box.exec();
}

std::optional<int> ConsoleStartup::Start() {
  // 1. The parameters, as typed: keywords are matched regardless of case later, and values
  //    keep their case.
  std::string error;
  const std::optional<ProgramOptions> options = SplitProgramOptions(settings_.arguments, &error);
  if (!options) {
    std::fprintf(stderr, "quorvane: %s\n%s", error.c_str(), kUsage);
    return 2;
  }
  if (options->help) {
    std::fputs(kUsage, stdout);
    return 0;
  }

  // 2. The data folder and the program folder.
  std::filesystem::path dataFolder;
  std::filesystem::path programFolder;
  try {
    dataFolder = platform::DataFolder(PathOf(options->dataFolder));
    programFolder = platform::ProgramFolder(PathOf(options->programFolder));
  } catch (const Error& failure) {
    ShowError(QString::fromStdString(failure.what()));
    return 1;
  }

  // 3. One console per user and data folder: a later one hands its command line to the
  //    running one.
  if (const std::optional<std::filesystem::path> folder = platform::PrivateRuntimeFolder(&error)) {
    instance_ =
        std::make_unique<SingleInstance>(*folder, SingleInstance::SocketNameFor(dataFolder));
    const SingleInstance::Claim claim = instance_->ClaimOrHandOver(
        settings_.programPath,
        HandOverParameters(options->parameters, QDir::currentPath().toStdString()));
    if (claim == SingleInstance::Claim::kHandedOver) return 0;
    if (claim == SingleInstance::Claim::kAlone)
      Log(LogLevel::kWarning,
          "single instance: " + instance_->Problem().toStdString() + "; running without it");
  } else {
    Log(LogLevel::kWarning, "single instance: " + error + "; running without it");
  }

  // 4. The options, the connection manager and the language named by option 43.
  ConsoleSetup setup;
  setup.dataFolder = dataFolder;
  core_ = std::make_unique<ConsoleCore>(std::move(setup));
  language_ = std::make_unique<Language>(programFolder);
  if (const LoadResult started =
          language_->Start(core_->Options().ReadText(kOptLanguage), SystemLanguageId());
      !started) {
    ShowError(QString::fromUtf8(kLanguageNotFound), QString::fromStdString(started.description));
    return 1;
  }
  guiLanguage_ = std::make_unique<GuiLanguage>(*language_);

  // 5. The main window: the address book, the group shown last, the timers, the automatic
  //    logons of the entries that have them, the tray icon and the update check.
  window_ = std::make_unique<TfmMain>(*guiLanguage_, *core_);
  if (!window_->Start()) return 1;
  renderModes_ = std::make_unique<RenderModes>(*window_);
  fileModes_ = std::make_unique<FileModes>(*window_);

  // 6. The network map manager and its settings windows are created here, once the map
  //    exists (it reads the address book loaded above).

  // 7. The callback listener: servers that cannot be reached directly connect to it. It
  //    runs only while the options allow callbacks; its page in the options dialog starts or
  //    stops it again.
  StartCallbackListener();

  // 8. The hand-over receiver: command lines of later consoles run like our own.
  runner_ = std::make_unique<CommandLineRunner>(*window_, *core_);
  if (instance_) {
    instance_->SetReceiver([this](const std::vector<std::string>& parameters) {
      // The later console cannot raise us itself; a visible window comes to the front.
      if (!parameters.empty() && window_->isVisible()) {
        window_->raise();
        window_->activateWindow();
      }
      runner_->Run(parameters);
    });
  }

  // 9. Our own command line: with parameters the main window stays in the tray when there
  //    is one (option 61), else it opens minimised.
  if (!options->parameters.empty()) {
    runner_->Run(options->parameters);
    if (core_->Options().ReadBool(kOptUseTray) && QSystemTrayIcon::isSystemTrayAvailable()) {
      QApplication::setQuitOnLastWindowClosed(false);
    } else {
      window_->showMinimized();
    }
  } else {
    window_->show();
  }
  return std::nullopt;
}

int RunConsole(int argc, char* argv[]) {
  // An error that escapes a window opens the error-report window instead of ending the run.
  ReportingApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Quorvane"));

  StartupSettings settings;
  settings.programPath = QCoreApplication::applicationFilePath().toStdString();
  const QStringList arguments = QCoreApplication::arguments();
  for (qsizetype i = 1; i < arguments.size(); ++i)
    settings.arguments.push_back(arguments[i].toStdString());
  ConsoleStartup startup(std::move(settings));
  if (const std::optional<int> status = startup.Start()) return *status;
  return QApplication::exec();
}

void ConsoleStartup::StartCallbackListener() {
  callback_ = std::make_unique<TdmCallback>(*core_, *guiLanguage_, window_.get());
  TfmMain* window = window_.get();
  TdmCallback* callback = callback_.get();
  MainWindowShell* shell = window->Shell();
  shell->addOptionsPages = [this, callback](TfmOptions& dialog) {
    auto* page = new CallbackOptionsPage(*guiLanguage_, core_->Options(), &dialog);
    page->filterStored = [callback] { callback->ApplyStoredFilter(); };
    dialog.AddPage(page);
  };
  shell->optionsApplied = [callback](const OptionsChanges& changes) {
    if (changes.addedPages) callback->Restart();
  };
  QObject::connect(callback, &TdmCallback::entriesChanged, window,
                   [window] { window->UpdateAvatars(); });
  callback->Restart();
}

}  // namespace qrv::gui
