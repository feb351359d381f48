// The main window's side of the features, as a user meets it: every place that offers modes
// (the mode panel, the hint window, the shortcut submenu, the remote screen window's modes
// menu) offers exactly the modes that have their windows, and the open feature windows are
// found again, closed by entry, minimised to the tray and closed when the console ends.
#include <QAbstractButton>
#include <QApplication>
#include <QHelpEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>
#include <QToolButton>

#include "console_fixture.h"
#include "gui/app/feature_windows.h"
#include "gui/app/mode_panel.h"
#include "gui/hint/hint_controller.h"
#include "gui/screen/render_modes.h"
#include "gui/screen/render_window.h"
#include "gui/shell/main_window_shell.h"
#include "gui/shell/tray_controller.h"
#include "server_peer.h"
#include "shell_fixture.h"

using qrv::ConnectionPtr;
using qrv::Mode;
using qrv::gui::TfmRender;

namespace {

constexpr int kPatienceMs = 30000;
const QString kNotAvailable = QStringLiteral("Not available yet");

// A console whose address book lists entries on the server peer, all logged on.
struct LoggedOnConsole {
  LoggedOnConsole(int port, const std::vector<std::string>& captions) {
    qrv::test::WriteAddressBook(console.folder.Path(), [&](qrv::TQRVConnectionManager& book) {
      for (const std::string& caption : captions)
        book.AddConnection(qrv::test::MakeEntry(book, caption, "127.0.0.1", port));
    });
    if (!console.Open()) return;
    // Hint windows stay hidden while the test looks at them: the screen windows take the
    // focus, and a hint over an inactive main window would close itself when due.
    console.core->Options().WriteOption(qrv::kOptHintWindowShowInterval, qrv::OptionValue(600));
    console.window->show();
    for (const std::string& caption : captions) {
      const ConnectionPtr entry = console.core->Book().ConnectionByCaption(caption);
      entry->TryLogin(qrv::LogonRequest().NeedLogon(true).Password("pw").UseCustomPassword(true));
      if (!QTest::qWaitFor([&] { return entry->LogedIn && !entry->FLoggin; }, kPatienceMs)) return;
      entries.push_back(entry);
    }
    ready = true;
  }

  qrv::gui::TfmMain& Window() { return *console.window; }

  // The hint window a pause over the entry's row opens.
  qrv::gui::TfmHintWindow* HintOver(const ConnectionPtr& entry) {
    auto& hints = Window().Shell()->Hints();
    hints.CloseAll();
    QAbstractItemView* view = Window().CurrentView();
    const QRect rect = view->visualRect(Window().Model().index(Window().Model().RowOf(*entry), 0));
    QHelpEvent help(QEvent::ToolTip, rect.center(), view->viewport()->mapToGlobal(rect.center()));
    QCoreApplication::sendEvent(view->viewport(), &help);
    return hints.Windows().empty() ? nullptr : hints.Windows().front();
  }

  // The remote screen window of the entry, opened as the mode commands open it.
  TfmRender* ScreenOf(const ConnectionPtr& entry, Mode mode = Mode::kFullControl) {
    Window().StartRemoteControl(mode, entry);
    return TfmRender::Find(Window().Windows(), entry.get());
  }

  qrv::test::Console console;
  std::vector<ConnectionPtr> entries;
  bool ready = false;
};

// Where one mode is offered: the panel's button, the hint window's button, the shortcut
// submenu's item and the remote screen window's modes menu item (null where there is none).
struct Offers {
  Mode mode;
  const char* shortcut;
  const char* screenItem;
};

// The state of each place that offers the mode, as "enabled" or "disabled: <tool tip>".
QStringList Offered(LoggedOnConsole& console, const Offers& offers, TfmRender& screen) {
  const auto describe = [](bool enabled, const QString& toolTip) {
    return enabled ? QStringLiteral("enabled") : QStringLiteral("disabled: ") + toolTip;
  };
  QStringList states;
  const QString code = QString::number(qrv::ToActionCode(offers.mode));
  auto* button =
      console.Window().Modes()->findChild<QAbstractButton*>(QStringLiteral("btnMode") + code);
  states << (button ? describe(button->isEnabled(), button->toolTip()) : QStringLiteral("none"));
  qrv::gui::TfmHintWindow* hint = console.HintOver(console.entries.front());
  QToolButton* hintButton = hint ? hint->ActionButton(offers.mode) : nullptr;
  states << (hintButton ? describe(hintButton->isEnabled(), hintButton->toolTip())
                        : QStringLiteral("none"));
  auto* shortcut = console.Window().findChild<QAction*>(QString::fromLatin1(offers.shortcut));
  states << (shortcut ? describe(shortcut->isEnabled(), shortcut->toolTip())
                      : QStringLiteral("none"));
  if (offers.screenItem != nullptr) {
    // The menu as the user opens it.
    QMenu* menu = screen.ModesMenu();
    menu->popup(screen.mapToGlobal(QPoint(10, 10)));
    QAction* item = menu->findChild<QAction*>(QString::fromLatin1(offers.screenItem));
    states << (item ? describe(item->isEnabled(), kNotAvailable) : QStringLiteral("none"));
    menu->close();
  }
  return states;
}

QStringList Everywhere(const QString& state, bool withScreen) {
  QStringList states{state, state, state};
  if (withScreen) states << state;
  return states;
}

}  // namespace

class FeatureWindowsTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // A mode without its window is unavailable in every place that offers it (the hint window
  // used to offer Remote desktop and the shortcut submenu every mode); once a feature
  // registers its window the mode is available in all of them, and starts from each.
  void ModesAgreeEverywhere() {
    qrv::test::ShellFixture shell;
    qrv::test::ServerPeer server({"--password", "pw", "--screen", "320x200"});
    QVERIFY(server.Port() != 0);
    LoggedOnConsole console(server.Port(), {"Desk"});
    QVERIFY(console.ready);
    qrv::gui::RenderModes screens(console.Window());
    const ConnectionPtr entry = console.entries.front();
    QPointer<TfmRender> screen = console.ScreenOf(entry);
    QVERIFY(screen != nullptr);

    const Offers fullControl{Mode::kFullControl, "miShortcutFullControl", nullptr};
    const Offers remoteDesktop{Mode::kRemoteDesktop, "miShortcutRemoteDesktop",
                               "miModeRemoteDesktop"};
    const Offers fileTransfer{Mode::kFileTransfer, "miShortcutFileTransfer", "miModeFileTransfer"};
    const QString disabled = QStringLiteral("disabled: ") + kNotAvailable;
    QCOMPARE(Offered(console, fullControl, *screen), Everywhere(QStringLiteral("enabled"), false));
    QCOMPARE(Offered(console, remoteDesktop, *screen), Everywhere(disabled, true));
    QCOMPARE(Offered(console, fileTransfer, *screen), Everywhere(disabled, true));

    std::vector<ConnectionPtr> started;
    console.Window().RegisterMode(Mode::kFileTransfer,
                                  [&](const ConnectionPtr& record) { started.push_back(record); });
    QCOMPARE(Offered(console, fileTransfer, *screen), Everywhere(QStringLiteral("enabled"), true));
    QCOMPARE(Offered(console, remoteDesktop, *screen), Everywhere(disabled, true));

    // From the hint window and from the screen window's menu the mode now starts.
    qrv::gui::TfmHintWindow* hint = console.HintOver(entry);
    QVERIFY(hint != nullptr);
    hint->ActionButton(Mode::kFileTransfer)->click();
    screen->ModesMenu()->findChild<QAction*>(QStringLiteral("miModeFileTransfer"))->trigger();
    QCOMPARE(started, std::vector<ConnectionPtr>({entry, entry}));
    screen->close();
    QTRY_VERIFY_WITH_TIMEOUT(screen.isNull(), kPatienceMs);
  }

  // At first start the panel's first button (full control) is checked, so a double-click on
  // an entry opens its remote screen. Option 16 keeps the checked button's index; clicking
  // the checked button unchecks it, and a double-click then starts nothing.
  void ADoubleClickStartsThePanelsMode() {
    qrv::test::ShellFixture shell;
    qrv::test::ServerPeer server({"--password", "pw", "--screen", "320x200"});
    QVERIFY(server.Port() != 0);
    LoggedOnConsole console(server.Port(), {"Desk"});
    QVERIFY(console.ready);
    qrv::gui::RenderModes screens(console.Window());
    const ConnectionPtr entry = console.entries.front();
    auto* panel = console.Window().Modes();
    auto* fullControl = panel->findChild<QAbstractButton*>(QStringLiteral("btnMode1"));
    auto* viewOnly = panel->findChild<QAbstractButton*>(QStringLiteral("btnMode2"));
    QVERIFY(fullControl != nullptr && viewOnly != nullptr);
    QVERIFY(fullControl->isChecked());

    QAbstractItemView* view = console.Window().CurrentView();
    const auto doubleClick = [&] {
      const QRect rect = view->visualRect(
          console.Window().Model().index(console.Window().Model().RowOf(*entry), 0));
      // What the system sends for a double-click: press, release, double-click, release.
      QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
      QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, rect.center());
      QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, rect.center());
    };
    doubleClick();
    QPointer<TfmRender> screen = TfmRender::Find(console.Window().Windows(), entry.get());
    QVERIFY(screen != nullptr);
    screen->close();
    QTRY_VERIFY_WITH_TIMEOUT(screen.isNull(), kPatienceMs);

    // Unchecked: no mode; the double-click opens nothing.
    QTest::mouseClick(fullControl, Qt::LeftButton);
    QVERIFY(!fullControl->isChecked());
    QCOMPARE(panel->SelectedMode(), std::nullopt);
    doubleClick();
    QTest::qWait(100);
    QVERIFY(TfmRender::Find(console.Window().Windows(), entry.get()) == nullptr);

    // View only is the second button: closing keeps index 1.
    QTest::mouseClick(viewOnly, Qt::LeftButton);
    QVERIFY(viewOnly->isChecked() && !fullControl->isChecked());
    console.Window().close();
    QCOMPARE(console.console.core->Options().ReadInt(qrv::kOptActionButton), 1);
  }

  // The hint opens beside its row, clear of the main window's menu and toolbar, and closes
  // once the pointer leaves the row without going into it; back on the row, it stays.
  void TheHintClosesAfterThePointerLeavesTheRow() {
    qrv::test::ShellFixture shell;
    qrv::test::ServerPeer server({"--password", "pw", "--screen", "320x200"});
    QVERIFY(server.Port() != 0);
    LoggedOnConsole console(server.Port(), {"Desk"});
    QVERIFY(console.ready);
    const ConnectionPtr entry = console.entries.front();
    QAbstractItemView* view = console.Window().CurrentView();
    const QRect row =
        view->visualRect(console.Window().Model().index(console.Window().Model().RowOf(*entry), 0));
    const auto moveTo = [&](QPoint at) {
      QMouseEvent move(QEvent::MouseMove, at, view->viewport()->mapToGlobal(at), Qt::NoButton,
                       Qt::NoButton, Qt::NoModifier);
      QApplication::sendEvent(view->viewport(), &move);
    };

    QPointer<qrv::gui::TfmHintWindow> hint = console.HintOver(entry);
    QVERIFY(hint != nullptr);
    const QRect menus(console.Window().mapToGlobal(QPoint(0, 0)),
                      console.Window().CurrentView()->mapTo(&console.Window(), QPoint(0, 0)) -
                          QPoint(0, 1) + QPoint(console.Window().width(), 0));
    QVERIFY(!hint->geometry().contains(view->viewport()->mapToGlobal(row.center())));
    QVERIFY(!hint->geometry().intersects(menus));

    moveTo(QPoint(row.left() + 2, row.bottom() + 30));  // off the row, not into the hint
    QVERIFY(hint->CloseTimer().isActive());
    moveTo(row.center());  // back in time
    QVERIFY(!hint->CloseTimer().isActive());
    moveTo(QPoint(row.left() + 2, row.bottom() + 30));
    QTRY_VERIFY(hint.isNull());
  }

  // One screen window per entry, found again by the mode commands; the windows of one entry
  // close together, "Minimize all" of the tray sends every feature window there, and the
  // console's end closes the rest.
  void OpenWindowsAreFoundClosedAndMinimised() {
    qrv::test::ShellFixture shell;
    qrv::test::ServerPeer server({"--password", "pw", "--screen", "320x200"});
    QVERIFY(server.Port() != 0);
    LoggedOnConsole console(server.Port(), {"Desk", "Lab"});
    QVERIFY(console.ready);
    auto screens = std::make_unique<qrv::gui::RenderModes>(console.Window());
    const ConnectionPtr desk = console.entries.at(0);
    const ConnectionPtr lab = console.entries.at(1);
    qrv::gui::FeatureWindows& windows = console.Window().Windows();

    QPointer<TfmRender> deskScreen = console.ScreenOf(desk);
    QVERIFY(deskScreen != nullptr);
    QCOMPARE(console.ScreenOf(desk, Mode::kViewOnly), deskScreen.data());
    QVERIFY(!desk->FullControl);
    QPointer<TfmRender> labScreen = console.ScreenOf(lab);
    QVERIFY(labScreen != nullptr && labScreen != deskScreen);
    QCOMPARE(windows.Windows(), std::vector<QWidget*>({deskScreen.data(), labScreen.data()}));
    QCOMPARE(windows.WindowsOf(lab.get()), std::vector<QWidget*>({labScreen.data()}));
    QVERIFY(windows.Find(lab.get(), Mode::kFileTransfer) == nullptr);

    // With the console in the tray, "Minimize all" takes both windows there.
    qrv::gui::TrayController& tray = console.Window().Shell()->Tray();
    tray.trayAvailable = [] { return true; };
    tray.SetVisible(true);
    tray.RebuildMenu();
    QAction* minimizeAll = nullptr;
    for (QAction* action : tray.Menu()->actions())
      if (action->text() == QStringLiteral("Minimize all")) minimizeAll = action;
    QVERIFY(minimizeAll != nullptr);
    minimizeAll->trigger();
    QTRY_VERIFY(deskScreen->isHidden() && labScreen->isHidden());
    QCOMPARE(tray.Windows().size(), std::size_t(2));
    tray.RestoreAll();
    QVERIFY(deskScreen->isVisible() && labScreen->isVisible());

    // The windows of one entry close; the other entry's stays.
    windows.CloseAllOf(desk.get());
    QTRY_VERIFY_WITH_TIMEOUT(deskScreen.isNull(), kPatienceMs);
    QVERIFY(TfmRender::Find(windows, desk.get()) == nullptr);
    QCOMPARE(TfmRender::Find(windows, lab.get()), labScreen.data());
    QCOMPARE(tray.Windows(), std::vector<QWidget*>({labScreen.data()}));

    // The console ends: the remote screen windows close, their sessions first.
    screens.reset();
    QVERIFY(labScreen.isNull());
    QVERIFY(windows.Windows().empty());
  }
};

QTEST_MAIN(FeatureWindowsTest)
#include "feature_windows_test.moc"
