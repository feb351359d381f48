// The main window's shell as a user meets it: options taking effect at once, hint windows
// over logged-on rows, desktop shortcuts of the selection, the tray menu, and the layout
// kept across runs; the tray's texts and the windows waiting in it.
#include <QHelpEvent>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include "console_fixture.h"
#include "core/wire/base64_digest.h"
#include "gui/options/options_dialog.h"
#include "gui/shell/main_window_shell.h"
#include "gui/shell/panel_layout.h"
#include "gui/shell/tray_controller.h"
#include "gui/shell/tray_minimizer.h"
#include "shell_fixture.h"

using qrv::ConnectionPtr;

namespace {

QAction* ActionNamed(QWidget& window, const char* name) {
  return window.findChild<QAction*>(QString::fromLatin1(name));
}

// Writes a book with one entry and opens the console on it.
ConnectionPtr OpenWithEntry(qrv::test::Console& console) {
  qrv::test::WriteAddressBook(console.folder.Path(), [](qrv::TQRVConnectionManager& book) {
    book.AddConnection(qrv::test::MakeEntry(book, "Desk", "127.0.0.1", 1));
  });
  if (!console.Open()) return nullptr;
  return console.window->ListedEntries().at(0);
}

}  // namespace

class MainWindowShellTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // OK in the options dialog switches the list's grouping at once.
  void OptionsTakeEffectAtOnce() {
    qrv::test::ShellFixture shell;
    qrv::test::Console console;
    QVERIFY(OpenWithEntry(console));
    auto& window = *console.window;
    QVERIFY(window.Model().Grouping());
    qrv::test::AnswerNextDialog<qrv::gui::TfmOptions>([](qrv::gui::TfmOptions* dialog) {
      dialog->GroupView()->setChecked(false);
      dialog->accept();
    });
    ActionNamed(window, "actOptions")->trigger();
    QVERIFY(!window.Model().Grouping());
    QVERIFY(!ActionNamed(window, "actGroupView")->isChecked());
    QVERIFY(!console.core->Options().ReadBool(qrv::kOptGroupView));
  }

  // A pause over a logged-on row opens a hint window; over an entry that is not logged on,
  // or with option 29 off, the text hint stays.
  void HintOverLoggedOnRow() {
    qrv::test::ShellFixture shell;
    qrv::test::Console console;
    const ConnectionPtr entry = OpenWithEntry(console);
    QVERIFY(entry);
    auto& window = *console.window;
    window.show();
    QAbstractItemView* view = window.CurrentView();
    const auto hover = [&] {
      const QRect rect = view->visualRect(window.Model().index(window.Model().RowOf(*entry), 0));
      QHelpEvent help(QEvent::ToolTip, rect.center(), view->viewport()->mapToGlobal(rect.center()));
      QCoreApplication::sendEvent(view->viewport(), &help);
    };
    auto& hints = window.Shell()->Hints();
    hover();
    QVERIFY(hints.Windows().empty());
    entry->Connected = true;
    entry->LogedIn = true;
    hover();
    QCOMPARE(hints.Windows().size(), std::size_t(1));
    QCOMPARE(hints.Windows().front()->Connection(), entry);
    hints.CloseAll();
    console.core->Options().WriteOption(qrv::kOptUseHintWindow, qrv::OptionValue(false));
    hover();
    QVERIFY(hints.Windows().empty());
    entry->Connected = false;
    entry->LogedIn = false;
  }

  // The shortcut command writes one file per selected entry, holding its ID and the mode.
  void ShortcutOfSelection() {
    qrv::test::ShellFixture shell;
    qrv::test::Console console;
    const ConnectionPtr entry = OpenWithEntry(console);
    QVERIFY(entry);
    auto& window = *console.window;
    window.Shell()->desktopFolder = [&] { return shell.Desktop(); };
    window.SelectEntries({entry});
    // The submenu offers the modes that have their windows.
    QVERIFY(!ActionNamed(window, "miShortcutFileTransfer")->isEnabled());
    window.RegisterMode(qrv::Mode::kFileTransfer, [](const ConnectionPtr&) {});
    ActionNamed(window, "miShortcutFileTransfer")->trigger();
    const auto file = shell.Desktop() / "Desk - File transfer.desktop";
    QVERIFY(std::filesystem::exists(file));
    std::ifstream in(file);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    QVERIFY(text.find(" ID:" + entry->FInternalID + " /FTP\n") != std::string::npos);
  }

  // Closing stores the layout; the next start restores it, maximised when it was.
  void LayoutKeptAcrossRuns() {
    qrv::test::ShellFixture shell;
    qrv::test::Console console;
    QVERIFY(OpenWithEntry(console));
    console.window->show();
    console.window->resize(900, 640);
    QVERIFY(console.window->close());  // no tray on this desktop: it really closes
    const qrv::OptionsStore& options = console.core->Options();
    QCOMPARE(options.ReadInt(qrv::kOptMainWidth), 900);
    QCOMPARE(options.ReadInt(qrv::kOptMainHeight), 640);
    const std::string panels = options.ReadText(qrv::kOptFloatPanels);
    const auto ini = qrv::DecodeTextBase64(panels);
    QVERIFY(ini.has_value());
    QVERIFY(ini->rfind("[Panels]\r\nState=", 0) == 0);
    QVERIFY(!qrv::gui::DecodePanelLayout(panels).isEmpty());

    console.core->Options().WriteOption(qrv::kOptMainWindowState, qrv::OptionValue(2));
    console.window.reset();
    console.window = std::make_unique<qrv::gui::TfmMain>(*console.guiLanguage, *console.core);
    QVERIFY(console.window->Start());
    QCOMPARE(console.window->width(), 900);
    QVERIFY(console.window->windowState() & Qt::WindowMaximized);
  }

  void PanelLayoutReadsEarlierForm() {
    const QByteArray state("\x00\x01state\xff", 9);
    QCOMPARE(qrv::gui::DecodePanelLayout(qrv::gui::EncodePanelLayout(state)), state);
    QCOMPARE(qrv::gui::DecodePanelLayout(state.toBase64().toStdString()), state);
    QVERIFY(qrv::gui::DecodePanelLayout("").isEmpty());
  }

  // The tray menu lists the windows that still exist, newest first with option 62.
  void TrayMenuListsWindows() {
    qrv::test::ShellFixture shell;
    qrv::gui::TrayController tray(*shell.options, QIcon());
    auto first = std::make_unique<QWidget>();
    first->setWindowTitle(QStringLiteral("File transfer - Desk"));
    auto second = std::make_unique<QWidget>();
    second->setWindowTitle(QStringLiteral("Task manager - Desk"));
    auto third = std::make_unique<QWidget>();
    third->setWindowTitle(QStringLiteral("Telnet - Desk"));
    for (QWidget* w : {first.get(), second.get(), third.get()})
      tray.AddWindow(w);
    tray.AddWindow(first.get());  // listed once
    second.reset();
    const auto titles = [&] {
      tray.RebuildMenu();
      QStringList texts;
      for (QAction* action : tray.Menu()->actions())
        if (!action->isSeparator()) texts << action->text();
      return texts;
    };
    QCOMPARE(titles(),
             QStringList({QStringLiteral("Telnet - Desk"), QStringLiteral("File transfer - Desk"),
                          QStringLiteral("Restore all"), QStringLiteral("Minimize all"),
                          QStringLiteral("Show the main window"), QStringLiteral("Exit")}));
    shell.options->WriteOption(qrv::kOptTrayMenuInvert, qrv::OptionValue(false));
    QCOMPARE(titles().mid(0, 2), QStringList({QStringLiteral("File transfer - Desk"),
                                              QStringLiteral("Telnet - Desk")}));
    first->show();
    third->show();
    tray.MinimizeAll();
    QVERIFY(first->isMinimized() && third->isMinimized());
    tray.RestoreAll();
    QVERIFY(!first->isMinimized() && !third->isMinimized());
  }

  // The tray menu's own items follow a language switch, as the main window's texts do.
  void TrayTextsFollowTheLanguage() {
    qrv::test::ShellFixture shell;
    qrv::test::Console console;
    QVERIFY(OpenWithEntry(console));
    QMenu* menu = console.window->Shell()->Tray().Menu();
    const auto texts = [menu] {
      QStringList items;
      for (QAction* action : menu->actions())
        if (!action->isSeparator()) items << action->text();
      return items;
    };
    const QStringList english({QStringLiteral("Restore all"), QStringLiteral("Minimize all"),
                               QStringLiteral("Show the main window"), QStringLiteral("Exit")});
    QCOMPARE(texts(), english);
    QVERIFY(console.guiLanguage->Switch("German"));
    QCOMPARE(
        texts(),
        QStringList({QStringLiteral("Alle wiederherstellen"), QStringLiteral("Alle minimieren"),
                     QStringLiteral("Hauptfenster zeigen"), QStringLiteral("Beenden")}));
    QVERIFY(console.guiLanguage->Switch("English"));
    QCOMPARE(texts(), english);
  }

  // The desktop shortcut menu's items are the main window's section's texts, and an item's
  // tool tip follows them.
  void ShortcutMenuTextsFollowTheLanguage() {
    qrv::test::ShellFixture shell;
    qrv::test::Console console;
    QVERIFY(OpenWithEntry(console));
    auto* item = console.window->findChild<QAction*>(QStringLiteral("miShortcutArchive"));
    QVERIFY(item != nullptr);
    const struct {
      const char* language;
      const char* text;
    } cases[] = {
        {"English", "Screen recorder archive"},
        {"German", "Bildschirmarchiv"},
        {"English", "Screen recorder archive"},
    };
    for (const auto& c : cases) {
      QVERIFY(console.guiLanguage->Switch(c.language));
      QCOMPARE(item->text(), QString::fromUtf8(c.text));
      QCOMPARE(item->toolTip(), item->isEnabled()
                                    ? QString::fromUtf8(c.text)
                                    : console.guiLanguage->Text("main_mode_not_available"));
    }
  }

  // A feature window minimised while the console lives in the tray goes there: hidden and
  // listed. Without the icon, or without a tray on the desktop, it minimises as usual. Once
  // closed it leaves the list and is not listed again.
  void MinimisedWindowGoesToTheTray_data() {
    QTest::addColumn<bool>("iconOn");
    QTest::addColumn<bool>("trayOnDesktop");
    QTest::addColumn<bool>("toTray");
    QTest::newRow("icon on, tray on the desktop") << true << true << true;
    QTest::newRow("icon off") << false << true << false;
    QTest::newRow("no tray on the desktop") << true << false << false;
  }
  void MinimisedWindowGoesToTheTray() {
    QFETCH(bool, iconOn);
    QFETCH(bool, trayOnDesktop);
    QFETCH(bool, toTray);
    qrv::test::ShellFixture shell;
    qrv::gui::TrayController tray(*shell.options, QIcon());
    tray.trayAvailable = [trayOnDesktop] { return trayOnDesktop; };
    tray.SetVisible(iconOn);
    QWidget window;
    auto* minimizer = new qrv::gui::TrayMinimizer(window, &tray);
    window.show();
    window.showMinimized();
    QCoreApplication::processEvents();
    QVERIFY(window.isMinimized());
    QCOMPARE(window.isHidden(), toTray);
    QCOMPARE(minimizer->InTray(), toTray);
    QCOMPARE(tray.Windows().size(), std::size_t(toTray ? 1 : 0));

    qrv::gui::RestoreWindow(&window);
    QVERIFY(window.isVisible());
    minimizer->WindowClosed();
    QVERIFY(tray.Windows().empty());
    window.showMinimized();
    QCoreApplication::processEvents();
    QVERIFY(!window.isHidden());
    QVERIFY(tray.Windows().empty());
  }

  // Switching the tray off in the options brings back the windows waiting in it: nothing
  // else could reach them.
  void TrayOffBringsWindowsBack() {
    qrv::test::ShellFixture shell;
    qrv::test::Console console;
    QVERIFY(OpenWithEntry(console));
    qrv::gui::TrayController& tray = console.window->Shell()->Tray();
    tray.trayAvailable = [] { return true; };
    QVERIFY(tray.TakesWindows());  // option 61 is on from the start
    QWidget feature;
    new qrv::gui::TrayMinimizer(feature, &tray);
    feature.show();
    feature.showMinimized();
    QTRY_VERIFY(feature.isHidden());
    console.core->Options().WriteOption(qrv::kOptUseTray, qrv::OptionValue(false));
    console.window->Shell()->ApplyOptions(false, true, false);
    QVERIFY(!tray.TakesWindows());
    QVERIFY(feature.isVisible());
    QVERIFY(!feature.isMinimized());
  }
};

QTEST_MAIN(MainWindowShellTest)
#include "main_window_shell_test.moc"
