// The console window as a user meets it, against quorvane-server processes on loopback: opened
// from the mode panel, the screen window's "Terminal" item and "/TELNET"; a line typed and sent
// with Enter; Enter twice quickly; the history; the boundary of the output; no typing before
// any output; a half-typed line while output arrives; a refused account; hostile output; a
// burst; and closing while the server stalls.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "console_fixture.h"
#include "gui/app/command_line_runner.h"
#include "gui/app/feature_windows.h"
#include "gui/app/mode_panel.h"
#include "gui/screen/render_modes.h"
#include "gui/screen/render_window.h"
#include "gui/tools/telnet_modes.h"
#include "gui/tools/telnet_text_box.h"
#include "gui/tools/telnet_window.h"
#include "server_peer.h"

using qrv::ConnectionPtr;
using qrv::Mode;
using qrv::gui::TelnetTextBox;
using qrv::gui::TfmTelnet;

namespace {

constexpr int kPatienceMs = 30000;
const QString kPrompt = QStringLiteral("C:\\>");

std::vector<std::string> JournalLines(const std::filesystem::path& file) {
  std::vector<std::string> lines;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

// A console with one entry "Desk" on the server peer, logged on, and the console mode.
struct TelnetConsole {
  explicit TelnetConsole(int port) {
    qrv::test::WriteAddressBook(console.folder.Path(), [&](qrv::TQRVConnectionManager& book) {
      book.AddConnection(qrv::test::MakeEntry(book, "Desk", "127.0.0.1", port));
    });
    if (!console.Open()) return;
    console.window->show();
    modes = std::make_unique<qrv::gui::TelnetModes>(*console.window);
    entry = console.core->Book().ConnectionByCaption("Desk");
    entry->TryLogin(qrv::LogonRequest().NeedLogon(true).Password("pw").UseCustomPassword(true));
    ready = QTest::qWaitFor([&] { return entry->LogedIn && !entry->FLoggin; }, kPatienceMs);
  }
  ~TelnetConsole() { modes.reset(); }

  qrv::gui::TfmMain& Window() { return *console.window; }

  // Opens a console window as a user does: the entry's row selected, then a double-click on
  // the mode panel's console button.
  TfmTelnet* OpenFromModePanel() {
    QAbstractItemView* view = Window().CurrentView();
    const QRect row = view->visualRect(Window().Model().index(Window().Model().RowOf(*entry), 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, row.center());
    auto* button = Window().Modes()->findChild<QAbstractButton*>(QStringLiteral("btnMode8"));
    if (button == nullptr || !button->isEnabled()) return nullptr;
    QTest::mouseClick(button, Qt::LeftButton);
    QTest::mouseDClick(button, Qt::LeftButton);
    QTest::mouseRelease(button, Qt::LeftButton);
    return Newest();
  }
  TfmTelnet* Newest() {
    TfmTelnet* found = nullptr;
    for (QWidget* window : Window().Windows().WindowsOf(entry.get()))
      if (auto* telnet = qobject_cast<TfmTelnet*>(window)) found = telnet;
    return found;
  }
  int Count() {
    int count = 0;
    for (QWidget* window : Window().Windows().WindowsOf(entry.get()))
      count += qobject_cast<TfmTelnet*>(window) != nullptr ? 1 : 0;
    return count;
  }

  qrv::test::Console console;
  std::unique_ptr<qrv::gui::TelnetModes> modes;
  ConnectionPtr entry;
  bool ready = false;
};

QString Text(TfmTelnet& window) {
  return window.TextBox()->toPlainText();
}

// Types the text at the end of the box (the input area) as keys.
void Type(TfmTelnet& window, const QString& text) {
  TelnetTextBox* box = window.TextBox();
  box->setFocus();
  QTest::keyClick(box, Qt::Key_End, Qt::ControlModifier);
  QTest::keyClicks(box, text);
}

void Enter(TfmTelnet& window) {
  QTest::keyClick(window.TextBox(), Qt::Key_Return);
}

bool WaitForEnd(TfmTelnet& window, const QString& tail) {
  if (QTest::qWaitFor([&] { return Text(window).endsWith(tail); }, kPatienceMs)) return true;
  qWarning("the box ends with \"%s\", not \"%s\"", qPrintable(Text(window).right(200)),
           qPrintable(tail));
  return false;
}

}  // namespace

class TelnetWindowTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void ModePanelOpensTheWindowAndEnterSendsALine() {
    qrv::testing::TempFolder folder;
    const auto journal = folder.Path() / "journal";
    qrv::test::ServerPeer server({"--password", "pw", "--journal", journal.string()});
    QVERIFY(server.Port() != 0);
    TelnetConsole console(server.Port());
    QVERIFY(console.ready);
    QPointer<TfmTelnet> window = console.OpenFromModePanel();
    QVERIFY(window != nullptr);
    QVERIFY(window->isWindow() && window->isVisible());
    QCOMPARE(window->windowTitle(), QStringLiteral("Telnet - Desk"));
    QVERIFY(WaitForEnd(*window, kPrompt));
    QVERIFY(window->findChild<QAction*>(QStringLiteral("miSystem"))->isChecked());

    Type(*window, QStringLiteral("echo hello"));
    Enter(*window);
    QVERIFY(WaitForEnd(*window, QStringLiteral("C:\\>echo hello\nhello\nC:\\>")));
    const auto lines = JournalLines(journal);
    QVERIFY(std::find(lines.begin(), lines.end(), "console-line\techo hello") != lines.end());
    QCOMPARE(window->History(), QStringList{QStringLiteral("echo hello")});

    // A second start opens a second window of its own.
    QPointer<TfmTelnet> second = console.OpenFromModePanel();
    QVERIFY(second != nullptr && second != window);
    QCOMPARE(console.Count(), 2);
    QVERIFY(WaitForEnd(*second, kPrompt));
    window->close();
    second->close();
    QTRY_VERIFY_WITH_TIMEOUT(window.isNull() && second.isNull(), kPatienceMs);
  }

  void EditingRulesAndHistory() {
    qrv::test::ServerPeer server({"--password", "pw", "--fault", "shell:slow:400"});
    QVERIFY(server.Port() != 0);
    TelnetConsole console(server.Port());
    QVERIFY(console.ready);
    QPointer<TfmTelnet> window = console.OpenFromModePanel();
    QVERIFY(window != nullptr);
    QVERIFY(WaitForEnd(*window, kPrompt));
    TelnetTextBox* box = window->TextBox();

    // Backspace at the boundary deletes nothing of the output.
    Type(*window, QString());
    QTest::keyClick(box, Qt::Key_Backspace);
    QVERIFY(Text(*window).endsWith(kPrompt));

    // Enter twice quickly: the first line goes, the second stays in the box until it went.
    Type(*window, QStringLiteral("echo a"));
    Enter(*window);
    Type(*window, QStringLiteral("echo b"));
    Enter(*window);
    QCOMPARE(box->InputText(), QStringLiteral("echo b"));
    QVERIFY(WaitForEnd(*window, QStringLiteral("a\nC:\\>echo b")));
    Enter(*window);
    QVERIFY(WaitForEnd(*window, QStringLiteral("b\nC:\\>")));

    // A half-typed line stays editable while output arrives before it.
    Type(*window, QStringLiteral("echo a"));
    Enter(*window);
    Type(*window, QStringLiteral("par"));
    QVERIFY(WaitForEnd(*window, QStringLiteral("a\nC:\\>par")));
    QVERIFY(!box->isReadOnly());
    QTest::keyClicks(box, QStringLiteral("tial"));
    QCOMPARE(box->InputText(), QStringLiteral("partial"));

    // The history holds each line once, the latest last; Up and Down walk it.
    QCOMPARE(window->History(), (QStringList{QStringLiteral("echo b"), QStringLiteral("echo a")}));
    QTest::keyClick(box, Qt::Key_Up);
    QCOMPARE(box->InputText(), QStringLiteral("echo a"));
    QTest::keyClick(box, Qt::Key_Up);
    QCOMPARE(box->InputText(), QStringLiteral("echo b"));
    QTest::keyClick(box, Qt::Key_Up);
    QCOMPARE(box->InputText(), QStringLiteral("echo b"));
    QTest::keyClick(box, Qt::Key_Down);
    QCOMPARE(box->InputText(), QStringLiteral("echo a"));

    // Before the boundary the box is read-only: keys there change nothing.
    const QString before = Text(*window);
    QTest::keyClick(box, Qt::Key_Home, Qt::ControlModifier);
    QVERIFY(box->isReadOnly());
    QTest::keyClicks(box, QStringLiteral("xyz"));
    QTest::keyClick(box, Qt::Key_Delete);
    QCOMPARE(Text(*window), before);
    window->close();
    QTRY_VERIFY_WITH_TIMEOUT(window.isNull(), kPatienceMs);
  }

  void NoTypingBeforeOutputAndClosingDuringAStall() {
    qrv::test::ServerPeer server({"--password", "pw", "--fault", "shell:slow:60000"});
    QVERIFY(server.Port() != 0);
    TelnetConsole console(server.Port());
    QVERIFY(console.ready);
    QPointer<TfmTelnet> window = console.OpenFromModePanel();
    QVERIFY(window != nullptr);
    QTest::qWait(200);
    Type(*window, QStringLiteral("dir"));
    Enter(*window);
    QCOMPARE(Text(*window), QString());
    QVERIFY(window->TextBox()->isReadOnly());
    // Closing shuts the session down under its blocked read: the window goes at once.
    QElapsedTimer closing;
    closing.start();
    window->close();
    QTRY_VERIFY_WITH_TIMEOUT(window.isNull(), kPatienceMs);
    QVERIFY(closing.elapsed() < 5000);
  }

  void RefusedCurrentUserChecksSystemAgain() {
    qrv::test::ServerPeer server({"--password", "pw", "--fault", "shell:refuse-user"});
    QVERIFY(server.Port() != 0);
    TelnetConsole console(server.Port());
    QVERIFY(console.ready);
    QPointer<TfmTelnet> window = console.OpenFromModePanel();
    QVERIFY(window != nullptr);
    QVERIFY(WaitForEnd(*window, kPrompt));
    auto* system = window->findChild<QAction*>(QStringLiteral("miSystem"));
    auto* user = window->findChild<QAction*>(QStringLiteral("miCurrentUser"));
    window->activateWindow();
    QTest::keyClick(window->TextBox(), Qt::Key_U, Qt::ControlModifier);
    QVERIFY(user->isChecked());
    QTRY_VERIFY_WITH_TIMEOUT(system->isChecked(), kPatienceMs);
    Type(*window, QStringLiteral("whoami"));
    Enter(*window);
    QVERIFY(WaitForEnd(*window, QStringLiteral("nt authority\\system\nC:\\>")));
    window->close();
    QTRY_VERIFY_WITH_TIMEOUT(window.isNull(), kPatienceMs);
  }

  void HostileOutputAndABurst() {
    qrv::test::ServerPeer server({"--password", "pw"});
    QVERIFY(server.Port() != 0);
    TelnetConsole console(server.Port());
    QVERIFY(console.ready);
    QPointer<TfmTelnet> window = console.OpenFromModePanel();
    QVERIFY(window != nullptr);
    QVERIFY(WaitForEnd(*window, kPrompt));

    Type(*window, QStringLiteral("hostile"));
    Enter(*window);
    QVERIFY(WaitForEnd(*window, QStringLiteral("|\nC:\\>")));
    const QString shown = Text(*window);
    for (const QChar c : shown) {
      const char16_t unit = c.unicode();
      QVERIFY2(unit != 0x1B && (unit < 0x80 || unit > 0x9F),
               qPrintable(QStringLiteral("control U+%1 shown").arg(unit, 4, 16)));
    }
    QVERIFY(shown.contains(QStringLiteral("CSI: red ")));
    QVERIFY(shown.contains(QStringLiteral("pair: \U0001F600|")));

    // 5 MiB of lines: the box keeps its scrollback and shows the end.
    Type(*window, QStringLiteral("burst 5"));
    Enter(*window);
    QVERIFY(WaitForEnd(*window, QStringLiteral("burst line 0000081919 ") +
                                    QString(64 - 2 - 22, QLatin1Char('.')) +
                                    QStringLiteral("\nC:\\>")));
    QVERIFY(window->TextBox()->document()->blockCount() <= TelnetTextBox::kScrollbackLines);
    QVERIFY(window->TextBox()->document()->blockCount() > TelnetTextBox::kScrollbackLines - 10);

    // The interpreter ends: the session is over, the box read-only, Enter sends nothing.
    Type(*window, QStringLiteral("exit"));
    Enter(*window);
    QTRY_VERIFY_WITH_TIMEOUT(window->Closed(), kPatienceMs);
    const QString ended = Text(*window);
    QVERIFY(ended.endsWith(QStringLiteral("C:\\>exit\n")));
    QVERIFY(window->TextBox()->isReadOnly());
    Type(*window, QStringLiteral("dir"));
    Enter(*window);
    QCOMPARE(Text(*window), ended);
    window->close();
    QTRY_VERIFY_WITH_TIMEOUT(window.isNull(), kPatienceMs);
  }

  void TerminalItemAndCommandLineOpenWindows() {
    qrv::test::ServerPeer server({"--password", "pw", "--screen", "320x200"});
    QVERIFY(server.Port() != 0);
    TelnetConsole console(server.Port());
    QVERIFY(console.ready);
    qrv::gui::RenderModes screens(console.Window());
    console.Window().StartRemoteControl(Mode::kFullControl, console.entry);
    QPointer<qrv::gui::TfmRender> screen =
        qrv::gui::TfmRender::Find(console.Window().Windows(), console.entry.get());
    QVERIFY(screen != nullptr);
    QMenu* menu = screen->ModesMenu();
    menu->popup(screen->mapToGlobal(QPoint(10, 10)));
    QAction* terminal = menu->findChild<QAction*>(QStringLiteral("miModeTerminal"));
    QVERIFY(terminal != nullptr && terminal->isEnabled());
    terminal->trigger();
    menu->close();
    QCOMPARE(console.Count(), 1);
    QPointer<TfmTelnet> fromMenu = console.Newest();
    QVERIFY(WaitForEnd(*fromMenu, kPrompt));

    qrv::gui::CommandLineRunner runner(console.Window(), *console.console.core);
    QSignalSpy finished(&runner, &qrv::gui::CommandLineRunner::Finished);
    runner.Run({"/TELNET", "NAME:Desk"});
    QVERIFY(!finished.isEmpty() || finished.wait(kPatienceMs));
    QCOMPARE(console.Count(), 2);
    QPointer<TfmTelnet> fromLine = console.Newest();
    QVERIFY(fromLine != fromMenu);
    QVERIFY(WaitForEnd(*fromLine, kPrompt));
    fromMenu->close();
    fromLine->close();
    screen->close();
    QTRY_VERIFY_WITH_TIMEOUT(fromMenu.isNull() && fromLine.isNull() && screen.isNull(),
                             kPatienceMs);
  }
};

QTEST_MAIN(TelnetWindowTest)
#include "telnet_window_test.moc"
