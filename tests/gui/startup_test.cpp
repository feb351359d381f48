// The console's start-up pieces against a quorvane-server on loopback: the single-instance
// socket in a private folder of the test's own and the hand-over of a later console's
// command line with its values as typed, the command line's modes on an entry (logging on
// first, sending the shutdown and the program to run in full, starting the other modes as
// the main window does), and the desktop shortcuts' command lines opening their modes.
#include <QApplication>
#include <QDialog>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "console_fixture.h"
#include "core/platform/private_folder.h"
#include "gui/app/command_line_runner.h"
#include "gui/app/console_startup.h"
#include "gui/app/single_instance.h"
#include "gui/shell/desktop_shortcut.h"
#include "server_peer.h"
#include "shell_fixture.h"

using qrv::ConnectionPtr;
using qrv::ConnectionSettings;
using qrv::gui::CommandLineRunner;
using qrv::gui::ConsoleStartup;
using qrv::gui::SingleInstance;
using Parameters = std::vector<std::string>;

namespace {

namespace fs = std::filesystem;

constexpr int kPatienceMs = 20000;

std::vector<std::string> Lines(const fs::path& file) {
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

// The arguments of a desktop entry's Exec line, as a desktop environment reads them: first
// the escapes of a string value, then the quoting of Exec arguments and the "%%" field code.
Parameters ExecArguments(const std::string& desktopEntry) {
  std::istringstream in(desktopEntry);
  std::string exec;
  for (std::string line; std::getline(in, line);)
    if (line.rfind("Exec=", 0) == 0) exec = line.substr(5);
  std::string value;
  for (std::size_t i = 0; i < exec.size(); ++i) {
    if (exec[i] == '\\' && i + 1 < exec.size()) {
      const char next = exec[++i];
      value += next == 's' ? ' ' : next == 'n' ? '\n' : next == 't' ? '\t' : next;
    } else {
      value += exec[i];
    }
  }
  Parameters arguments;
  std::optional<std::string> current;
  bool quoted = false;
  for (std::size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    if (quoted) {
      if (c == '\\' && i + 1 < value.size()) {
        current->push_back(value[++i]);
      } else if (c == '"') {
        quoted = false;
      } else if (c == '%' && i + 1 < value.size() && value[i + 1] == '%') {
        current->push_back('%');
        ++i;
      } else {
        current->push_back(c);
      }
    } else if (c == ' ') {
      if (current) arguments.push_back(*current);
      current.reset();
    } else {
      if (!current) current.emplace();
      if (c == '"') {
        quoted = true;
      } else if (c == '%' && i + 1 < value.size() && value[i + 1] == '%') {
        current->push_back('%');
        ++i;
      } else {
        current->push_back(c);
      }
    }
  }
  if (current) arguments.push_back(*current);
  return arguments;
}

// A console whose modes are observed: every action the main window starts is recorded.
struct ObservedConsole {
  explicit ObservedConsole(int port) {
    qrv::test::WriteAddressBook(console.folder.Path(), [&](qrv::TQRVConnectionManager& book) {
      ConnectionPtr entry = qrv::test::MakeEntry(book, "BUILD HOST", "127.0.0.1", port);
      entry->FInternalID = "{5A1B-c3d4}";
      book.AddConnection(entry);
      ConnectionPtr lab =
          qrv::test::MakeEntry(book, "Lab \"East\" 100%, Rack\\2", "127.0.0.1", port);
      // An ID as an imported address book may hold it: blanks around it, and characters
      // that the shortcut's quoting and the shell would otherwise take for their own.
      lab->FInternalID = " {id with \"quotes\" $HOME `x` %u} ";
      book.AddConnection(lab);
    });
    opened = console.Open();
    if (!opened) return;
    for (int code = 1; code <= 13; ++code)
      console.window->RegisterMode(
          *qrv::ModeFromActionCode(code),
          [this, code](const ConnectionPtr& record) { started.emplace_back(code, record); });
    runner = std::make_unique<CommandLineRunner>(*console.window, *console.core);
  }

  // Runs the line and waits for its outcome (-1 when none came).
  CommandLineRunner::Outcome Run(const Parameters& parameters) {
    QSignalSpy finished(runner.get(), &CommandLineRunner::Finished);
    runner->Run(parameters);
    if (finished.isEmpty() && !finished.wait(kPatienceMs)) {
      return static_cast<CommandLineRunner::Outcome>(-1);
    }
    return finished.at(0).at(0).value<CommandLineRunner::Outcome>();
  }

  ConnectionPtr Entry(const char* caption) const {
    return console.core->Book().ConnectionByCaption(caption);
  }

  qrv::test::Console console;
  bool opened = false;
  std::vector<std::pair<int, ConnectionPtr>> started;
  std::unique_ptr<CommandLineRunner> runner;
};

}  // namespace

class StartupTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void SecondConsoleHandsOverItsArgumentsAsTyped() {
    qrv::test::ShellFixture shell;
    const std::optional<fs::path> folder = qrv::platform::PrivateRuntimeFolder();
    QVERIFY(folder);
    QCOMPARE(folder->string(), (shell.root.Path() / "runtime").string());

    SingleInstance first(*folder);
    QCOMPARE(first.ClaimOrHandOver("/opt/quorvane", {}), SingleInstance::Claim::kFirst);

    // Hand-overs that come before the receiver is there wait for it, in order.
    const Parameters typed = {"/Ftp", "name:Lab \"East\", Rack\\2", "PASSWORD:Mixed Case/pw",
                              "\\FileName:C:\\Tools\\run me.exe", ""};
    SingleInstance second(*folder);
    QCOMPARE(second.ClaimOrHandOver("/opt/quorvane", typed), SingleInstance::Claim::kHandedOver);
    SingleInstance third(*folder);
    QCOMPARE(third.ClaimOrHandOver("/opt/quorvane", {}), SingleInstance::Claim::kHandedOver);

    std::vector<Parameters> received;
    QTest::qWait(0);
    first.SetReceiver([&](const Parameters& parameters) { received.push_back(parameters); });
    QTRY_COMPARE_WITH_TIMEOUT(received.size(), std::size_t{2}, kPatienceMs);
    // Two connections that are both waiting may be read in either order.
    QVERIFY(std::find(received.begin(), received.end(), typed) != received.end());
    QVERIFY(std::find(received.begin(), received.end(), Parameters{}) != received.end());

    // The socket is open to its user only.
    QVERIFY(qrv::platform::IsPrivateFolder(*folder));
  }

  void OtherUsersAndLeftoversDoNotBlock() {
    qrv::test::ShellFixture shell;
    const fs::path mine = shell.root.Path() / "runtime";
    SingleInstance running(mine);
    QCOMPARE(running.ClaimOrHandOver("/opt/quorvane", {}), SingleInstance::Claim::kFirst);

    // Another user's console listens in that user's own folder: this one starts all the same.
    const fs::path theirs = shell.root.Path() / "other-user";
    fs::create_directory(theirs);
    fs::permissions(theirs, fs::perms::owner_all, fs::perm_options::replace);
    SingleInstance other(theirs);
    QCOMPARE(other.ClaimOrHandOver("/opt/quorvane", {"/ftp"}), SingleInstance::Claim::kFirst);

    // A socket left by a console that ended without removing it is taken over.
    const fs::path crashed = shell.root.Path() / "crashed";
    fs::create_directory(crashed);
    fs::permissions(crashed, fs::perms::owner_all, fs::perm_options::replace);
    {
      QLocalServer gone;
      QVERIFY(
          gone.listen(QString::fromStdString((crashed / SingleInstance::kSocketName).string())));
      gone.setSocketOptions(QLocalServer::UserAccessOption);
    }
    std::ofstream(crashed / SingleInstance::kSocketName) << "left over";
    SingleInstance restarted(crashed);
    QCOMPARE(restarted.ClaimOrHandOver("/opt/quorvane", {}), SingleInstance::Claim::kFirst);

    // What is not a whole hand-over is dropped, and the console still listens: a length
    // no command line has, a message cut short, and more bytes than the length says.
    std::vector<Parameters> received;
    running.SetReceiver([&](const Parameters& parameters) { received.push_back(parameters); });
    const QByteArray broken[] = {
        QByteArray("\x7f\xff\xff\xff", 4) + QByteArray(64 * 1024, 'x'),
        QByteArray("\0\0\0\x64", 4) + "/opt/quorvane,/ftp",
        QByteArray("\0\0\0\x02", 4) + "/opt/quorvane,/ftp",
    };
    for (const QByteArray& bytes : broken) {
      QLocalSocket socket;
      socket.connectToServer(running.SocketPath());
      QVERIFY(socket.waitForConnected(kPatienceMs));
      socket.write(bytes);
      socket.disconnectFromServer();
      if (socket.state() != QLocalSocket::UnconnectedState)
        QVERIFY(socket.waitForDisconnected(kPatienceMs));
    }
    SingleInstance later(mine);
    QCOMPARE(later.ClaimOrHandOver("/opt/quorvane", {"/chat"}), SingleInstance::Claim::kHandedOver);
    QTRY_VERIFY_WITH_TIMEOUT(!received.empty(), kPatienceMs);
    SingleInstance latest(mine);
    QCOMPARE(latest.ClaimOrHandOver("/opt/quorvane", {"/rdp"}), SingleInstance::Claim::kHandedOver);
    QTRY_COMPARE_WITH_TIMEOUT(received.size(), std::size_t{2}, kPatienceMs);
    QCOMPARE(received, (std::vector<Parameters>{{"/chat"}, {"/rdp"}}));
  }

  void ModesOnAnEntry() {
    qrv::test::ShellFixture shell;
    const fs::path journal = shell.root.Path() / "journal.txt";
    qrv::test::ServerPeer server({"--password", "Se/cret Pw", "--journal", journal.string()});
    QVERIFY(server.Port() != 0);
    ObservedConsole observed(server.Port());
    QVERIFY(observed.opened);
    const ConnectionPtr host = observed.Entry("BUILD HOST");
    QVERIFY(host && !host->LogedIn);
    using Outcome = CommandLineRunner::Outcome;

    // Lines that name no mode or no entry are ignored without a question.
    const std::pair<Parameters, Outcome> ignored[] = {
        {{"NAME:build host"}, Outcome::kNoMode},
        {{"/ftp"}, Outcome::kNoEntry},
        {{"/ftp", "NAME:nobody"}, Outcome::kNoEntry},
        {{"/ftp", "ID:{5A1B-c3d5}", "NAME:build host"}, Outcome::kNoEntry},
        {{"/ftp", "ID:", "NAME:build host"}, Outcome::kNoEntry},
        {{"/ftp", "NAME:build host", "PASSWORD-FILE:/nonexistent/pw"}, Outcome::kNoPassword},
    };
    for (const auto& [parameters, outcome] : ignored)
      QCOMPARE(observed.Run(parameters), outcome);
    QVERIFY(observed.started.empty());
    QVERIFY(!host->LogedIn);

    // Any spelling of the switch; the name in another case; the password as typed (a server
    // that took it upper-cased or without its "/" would refuse it).
    QCOMPARE(observed.Run({"-ftp", "name:build host", "/Password:Se/cret Pw"}),
             Outcome::kActionStarted);
    QVERIFY(host->LogedIn);
    QCOMPARE(observed.started.size(), std::size_t{1});
    QCOMPARE(observed.started[0].first, 3);
    QCOMPARE(observed.started[0].second, host);

    // Highest mode wins; the ID wins over the name; windows that need more from the user open.
    const std::pair<Parameters, int> started[] = {
        {{"FULLCONTROL", "\\ViewOnly", "ID:{5A1B-c3d4}", "NAME:nobody"}, 2},
        {{"/TaskManager", "ID: {5a1b-C3D4} "}, 6},
        {{"/shutdown", "ID:{5A1B-c3d4}"}, 5},
        {{"/REMOTEEXECUTE", "/HIDDEN", "ID:{5A1B-c3d4}"}, 7},
    };
    for (const auto& [parameters, code] : started) {
      observed.started.clear();
      QCOMPARE(observed.Run(parameters), Outcome::kActionStarted);
      QCOMPARE(observed.started.size(), std::size_t{1});
      QCOMPARE(observed.started[0].first, code);
    }

    // A shutdown kind and a program to run are sent at once.
    observed.started.clear();
    QCOMPARE(observed.Run({"/SHUTDOWN", "/LOCK", "/RESTART", "ID:{5A1B-c3d4}"}),
             Outcome::kCommandSent);
    QCOMPARE(observed.Run({"/remoteexecute", "FILENAME:C:\\Tools\\Run Me.exe", "/hidden",
                           "NAME:Build Host"}),
             Outcome::kCommandSent);
    QCOMPARE(observed.Run({"/remoteexecute", "FILENAME:notepad.exe", "NAME:Build Host"}),
             Outcome::kCommandSent);
    QVERIFY(observed.started.empty());
    QTRY_COMPARE_WITH_TIMEOUT(Lines(journal).size(), std::size_t{3}, kPatienceMs);
    const std::vector<std::string> lines = Lines(journal);
    QVERIFY(std::find(lines.begin(), lines.end(), "shutdown\t3") != lines.end());
    QVERIFY(std::find(lines.begin(), lines.end(),
                      "run-program\tC:\\\\Tools\\\\Run Me.exe\thide\t") != lines.end());
    QVERIFY(std::find(lines.begin(), lines.end(), "run-program\tnotepad.exe\tshow\t") !=
            lines.end());

    // The password from a file, for an entry not yet logged on.
    const ConnectionPtr lab = observed.Entry("Lab \"East\" 100%, Rack\\2");
    QVERIFY(lab && !lab->LogedIn);
    const fs::path passwordFile = shell.root.Path() / "pw.txt";
    std::ofstream(passwordFile) << "Se/cret Pw\n";
    observed.started.clear();
    QCOMPARE(observed.Run({"/telnet", "NAME:lab \"east\" 100%, rack\\2",
                           "PASSWORD-FILE:" + passwordFile.string()}),
             Outcome::kActionStarted);
    QVERIFY(lab->LogedIn);
    QCOMPARE(observed.started.at(0).first, 8);
  }

  void WrongPasswordIsNotLoggedOn() {
    qrv::test::ShellFixture shell;
    qrv::test::ServerPeer server({"--password", "right"});
    QVERIFY(server.Port() != 0);
    ObservedConsole observed(server.Port());
    QVERIFY(observed.opened);
    // The logon asks for the password; the line waits while the question is open.
    int asked = 0;
    qrv::test::AnswerNextDialog<QDialog>([&](QDialog* dialog) {
      ++asked;
      QTest::qWait(50);
      dialog->reject();
    });
    QCOMPARE(observed.Run({"/ftp", "NAME:BUILD HOST", "PASSWORD:wrong"}),
             CommandLineRunner::Outcome::kNotLoggedOn);
    QCOMPARE(asked, 1);
    QVERIFY(observed.started.empty());
  }

  // The line waits for the end of its own logon only: a dialog of the user's that happens to
  // be open meanwhile does not hold it up.
  void AnOpenDialogDoesNotHoldTheLine() {
    qrv::test::ShellFixture shell;
    qrv::test::ServerPeer server({"--password", "pw"});
    QVERIFY(server.Port() != 0);
    ObservedConsole observed(server.Port());
    QVERIFY(observed.opened);
    QDialog unrelated;
    unrelated.setModal(true);
    unrelated.show();
    QVERIFY(QApplication::activeModalWidget() == &unrelated);
    QCOMPARE(observed.Run({"/ftp", "NAME:BUILD HOST", "PASSWORD:pw"}),
             CommandLineRunner::Outcome::kActionStarted);
    QVERIFY(unrelated.isVisible());
    QCOMPARE(observed.started.size(), std::size_t{1});
    QCOMPARE(observed.started[0].first, 3);
  }

  void ShortcutsOpenTheirModes() {
    qrv::test::ShellFixture shell;
    qrv::test::ServerPeer server({"--password", "pw"});
    QVERIFY(server.Port() != 0);
    ObservedConsole observed(server.Port());
    QVERIFY(observed.opened);
    const ConnectionPtr lab = observed.Entry("Lab \"East\" 100%, Rack\\2");
    lab->Edit([&](ConnectionSettings& settings) {
      settings.SavePassword = true;
      settings.AutoLogin = false;
    });
    lab->SetPassword("pw");

    for (int code = 1; code <= 13; ++code) {
      std::string error;
      const std::optional<fs::path> file = qrv::gui::CreateDesktopShortcut(
          shell.Desktop(),
          {"/opt/quorvane/quorvane", lab->FInternalID, lab->Settings()->Caption, "Mode",
           *qrv::ModeFromActionCode(code)},
          &error);
      QVERIFY2(file, error.c_str());
      std::ifstream in(*file);
      const std::string text((std::istreambuf_iterator<char>(in)), {});
      Parameters arguments = ExecArguments(text);
      QCOMPARE(arguments.at(0), std::string("/opt/quorvane/quorvane"));
      arguments.erase(arguments.begin());
      // A shortcut names its mode; a shutdown or a program to run is chosen in its window.
      const qrv::ConsoleCommandLine line = qrv::ParseConsoleCommandLine(arguments);
      QCOMPARE(line.mode, qrv::ModeFromActionCode(code));
      observed.started.clear();
      // The stored password logs the entry on, though the entry has no automatic logon.
      QCOMPARE(observed.Run(arguments), CommandLineRunner::Outcome::kActionStarted);
      QCOMPARE(observed.started.size(), std::size_t{1});
      QCOMPARE(observed.started[0].first, code);
      QCOMPARE(observed.started[0].second, lab);
    }
  }

  void StartEndsWithoutALanguage() {
    qrv::test::ShellFixture shell;
    const fs::path emptyProgramFolder = shell.root.Path() / "program";
    fs::create_directory(emptyProgramFolder);
    QStringList errors;
    ConsoleStartup startup({"/opt/quorvane",
                            {"--data-dir", (shell.root.Path() / "data").string(), "--program-dir",
                             emptyProgramFolder.string(), "/ftp", "NAME:x"},
                            [&](const QString& text, const QString&) { errors.append(text); }});
    QCOMPARE(startup.Start(), std::optional<int>(1));
    QCOMPARE(errors, QStringList{QStringLiteral("Language file not found!")});
    QVERIFY(startup.Window() == nullptr);
  }

  void StartRunsItsCommandLineAndTakesLaterOnes() {
    qrv::test::ShellFixture shell;
    const fs::path data = shell.root.Path() / "data";
    qrv::test::WriteAddressBook(data, [&](qrv::TQRVConnectionManager& book) {
      book.AddConnection(qrv::test::MakeEntry(book, "Office", "127.0.0.1", 1));
    });
    const Parameters folders = {"--data-dir", data.string(), "--program-dir",
                                qrv::test::kProgramFolder.string()};
    auto with = [&](Parameters parameters) {
      parameters.insert(parameters.begin(), folders.begin(), folders.end());
      return parameters;
    };
    QStringList errors;
    auto showError = [&](const QString& text, const QString&) { errors.append(text); };

    // A line naming no entry is ignored; the window opens minimised (there is no tray here).
    ConsoleStartup first({"/opt/quorvane", with({"/ftp", "NAME:nobody"}), showError});
    QCOMPARE(first.Start(), std::nullopt);
    QVERIFY(errors.isEmpty());
    QVERIFY(first.Window() && first.Runner() && first.Instance());
    QVERIFY(first.Window()->isMinimized());
    QCOMPARE(first.Window()->ListedEntries().size(), std::size_t{1});

    // A later console hands its line over and ends at once, before its own start.
    std::vector<int> started;
    first.Window()->RegisterMode(qrv::Mode::kChat,
                                 [&](const ConnectionPtr&) { started.push_back(11); });
    QSignalSpy finished(first.Runner(), &CommandLineRunner::Finished);
    ConsoleStartup second({"/opt/quorvane", with({"/Chat", "name:OFFICE"}), showError});
    QCOMPARE(second.Start(), std::optional<int>(0));
    QVERIFY(second.Window() == nullptr);
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, kPatienceMs);
    // The entry is logged on first; its server is not there, so nothing opens.
    QCOMPARE(finished.at(0).at(0).value<CommandLineRunner::Outcome>(),
             CommandLineRunner::Outcome::kNotLoggedOn);
    QVERIFY(started.empty());

    // A mode without its window is not offered here either: no logon is even tried.
    const ConnectionPtr office = first.Window()->ListedEntries().at(0);
    first.Runner()->Run({"/telnet", "NAME:Office"});
    QCOMPARE(finished.size(), 2);
    QCOMPARE(finished.at(1).at(0).value<CommandLineRunner::Outcome>(),
             CommandLineRunner::Outcome::kNotAvailable);
    QVERIFY(!office->FLoggin);

    // Help is printed and nothing starts; an option without its folder is refused.
    QCOMPARE(ConsoleStartup({"/opt/quorvane", {"--help"}, showError}).Start(),
             std::optional<int>(0));
    QCOMPARE(ConsoleStartup({"/opt/quorvane", {"/ftp", "--data-dir"}, showError}).Start(),
             std::optional<int>(2));
    QVERIFY(errors.isEmpty());
  }

  // Each data folder is an address book of its own: consoles on different folders run side
  // by side, and the same folder spelled another way still meets its console.
  void ConsolesOnOtherDataFoldersRunSideBySide() {
    qrv::test::ShellFixture shell;
    auto start = [&](const fs::path& data) {
      auto startup = std::make_unique<ConsoleStartup>(qrv::gui::StartupSettings{
          "/opt/quorvane",
          {"--data-dir", data.string(), "--program-dir", qrv::test::kProgramFolder.string()},
          [](const QString&, const QString&) {}});
      const std::optional<int> ended = startup->Start();
      return std::make_pair(std::move(startup), ended);
    };
    fs::create_directories(shell.root.Path() / "office");
    auto [office, officeEnded] = start(shell.root.Path() / "office");
    QCOMPARE(officeEnded, std::nullopt);
    auto [lab, labEnded] = start(shell.root.Path() / "lab");
    QCOMPARE(labEnded, std::nullopt);
    QVERIFY(lab->Window() != nullptr);
    QVERIFY(office->Instance()->SocketPath() != lab->Instance()->SocketPath());
    auto [again, againEnded] = start(shell.root.Path() / "lab" / ".." / "office" / "");
    QCOMPARE(againEnded, std::optional<int>(0));
    QVERIFY(again->Window() == nullptr);
  }

  void SecondConsoleWithoutParametersRestoresTheFirst() {
    qrv::test::ShellFixture shell;
    ObservedConsole observed(1);
    QVERIFY(observed.opened);
    auto& window = *observed.console.window;
    window.show();
    window.hide();  // in the tray
    QVERIFY(!window.isVisible());

    SingleInstance first(shell.root.Path() / "runtime");
    QCOMPARE(first.ClaimOrHandOver("/opt/quorvane", {}), SingleInstance::Claim::kFirst);
    first.SetReceiver([&](const Parameters& parameters) { observed.runner->Run(parameters); });
    QSignalSpy finished(observed.runner.get(), &CommandLineRunner::Finished);
    SingleInstance second(shell.root.Path() / "runtime");
    QCOMPARE(second.ClaimOrHandOver("/opt/quorvane", {}), SingleInstance::Claim::kHandedOver);
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, kPatienceMs);
    QCOMPARE(finished.at(0).at(0).value<CommandLineRunner::Outcome>(),
             CommandLineRunner::Outcome::kRestored);
    QVERIFY(window.isVisible());
  }
};

QTEST_MAIN(StartupTest)
#include "startup_test.moc"
