// The thumbnail hint window: when it appears, what keeps it open, its refresh period, and
// where it opens next to the pointer.
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include "core/addressbook/connection.h"
#include "gui/hint/hint_controller.h"
#include "gui/hint/hint_placement.h"
#include "gui/hint/hint_window.h"
#include "shell_fixture.h"

using qrv::ConnectionPtr;
using qrv::ConnectionSettings;
using qrv::gui::HintServices;
using qrv::gui::TfmHintWindow;

namespace {

// The main window's side of a hint window, recorded.
struct FakeMainWindow {
  bool active = true;
  int requests = 0;
  std::vector<qrv::Mode> started;

  HintServices Services() {
    HintServices services;
    services.mainWindowActive = [this] { return active; };
    services.requestPicture = [this](const ConnectionPtr&, int,
                                     std::function<void(const QImage&)>) { ++requests; };
    services.startAction = [this](const ConnectionPtr&, qrv::Mode mode) {
      started.push_back(mode);
    };
    return services;
  }
};

ConnectionPtr LoggedOnEntry() {
  ConnectionPtr record = qrv::TQRVConnection::Create(nullptr);
  record->Edit([&](ConnectionSettings& settings) {
    settings.Caption = "Desk";
    settings.PeerHost = "127.0.0.1";
  });
  record->Connected = true;
  record->LogedIn = true;
  return record;
}

// A hint window that appears at once, as the main window's hints do once their delay is over.
QPointer<TfmHintWindow> ShownHint(qrv::test::ShellFixture& shell, FakeMainWindow& main) {
  shell.options->WriteOption(qrv::kOptHintWindowShowInterval, qrv::OptionValue(0));
  QPointer<TfmHintWindow> window =
      new TfmHintWindow(*shell.guiLanguage, *shell.options, LoggedOnEntry(), main.Services());
  if (!QTest::qWaitFor([&] { return window && window->isVisible(); })) return nullptr;
  return window;
}

}  // namespace

class HintWindowTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void Placement_data() {
    QTest::addColumn<QPoint>("pointer");
    QTest::addColumn<QRect>("keepClear");
    QTest::addColumn<QRect>("row");
    QTest::addColumn<QPoint>("expected");
    // Screen 1000 x 800, window 300 x 200, gap 16: beside the pointer, centred on its row.
    const QRect none;
    QTest::newRow("left half") << QPoint(100, 500) << none << none << QPoint(116, 400);
    QTest::newRow("right half") << QPoint(900, 500) << none << none << QPoint(584, 400);
    QTest::newRow("near the top") << QPoint(100, 50) << none << none << QPoint(116, 0);
    QTest::newRow("near the bottom") << QPoint(700, 780) << none << none << QPoint(384, 600);
    // Beside the whole row under the pointer.
    QTest::newRow("right of the row")
        << QPoint(100, 500) << none << QRect(40, 460, 120, 80) << QPoint(176, 400);
    QTest::newRow("left of the row")
        << QPoint(900, 500) << none << QRect(860, 460, 120, 80) << QPoint(544, 400);
    // The main window's menu and toolbar (0,0 to 1000,120) stay clear where there is room.
    const QRect menus(0, 0, 1000, 120);
    QTest::newRow("below the menus") << QPoint(100, 150) << menus << none << QPoint(116, 120);
    QTest::newRow("far from the menus") << QPoint(100, 500) << menus << none << QPoint(116, 400);
    QTest::newRow("menus beside it")
        << QPoint(100, 150) << QRect(600, 0, 400, 120) << none << QPoint(116, 50);
    QTest::newRow("no room below the menus")
        << QPoint(100, 150) << QRect(0, 0, 1000, 700) << none << QPoint(116, 600);
  }
  void Placement() {
    QFETCH(QPoint, pointer);
    QFETCH(QRect, keepClear);
    QFETCH(QRect, row);
    QFETCH(QPoint, expected);
    QCOMPARE(
        qrv::gui::HintPlacement(pointer, QRect(0, 0, 1000, 800), QSize(300, 200), keepClear, row),
        expected);
  }

  void Snapping_data() {
    QTest::addColumn<QRect>("window");
    QTest::addColumn<QPoint>("expected");
    // Screen 1000 x 800 at 0,0.
    QTest::newRow("free") << QRect(100, 100, 300, 200) << QPoint(100, 100);
    QTest::newRow("near left and top") << QRect(8, 11, 300, 200) << QPoint(0, 0);
    QTest::newRow("past the right") << QRect(705, 300, 300, 200) << QPoint(700, 300);
    QTest::newRow("near the bottom") << QRect(200, 590, 300, 200) << QPoint(200, 600);
    QTest::newRow("just too far") << QRect(13, 13, 300, 200) << QPoint(13, 13);
  }
  void Snapping() {
    QFETCH(QRect, window);
    QFETCH(QPoint, expected);
    QCOMPARE(qrv::gui::SnapToScreenEdges(window, QRect(0, 0, 1000, 800)), expected);
  }

  // The window says who it shows and waits the delay of option 30.
  void CreatedHidden() {
    qrv::test::ShellFixture shell;
    shell.options->WriteOption(qrv::kOptHintWindowShowInterval, qrv::OptionValue(3));
    FakeMainWindow main;
    auto* window =
        new TfmHintWindow(*shell.guiLanguage, *shell.options, LoggedOnEntry(), main.Services());
    QPointer<TfmHintWindow> guard(window);
    QCOMPARE(window->Title()->text(), QStringLiteral("Desk (127.0.0.1)"));
    QCOMPARE(window->windowTitle(), QStringLiteral("Desk"));
    QVERIFY(window->ShowTimer().isActive());
    QCOMPARE(window->ShowTimer().interval(), 3000);
    QVERIFY(!window->isVisible());
    window->close();
    QTRY_VERIFY(guard.isNull());
  }

  // Another application became active during the delay: the window closes unseen.
  void ShowDelayCancelledWhenAnotherWindowIsActive() {
    qrv::test::ShellFixture shell;
    shell.options->WriteOption(qrv::kOptHintWindowShowInterval, qrv::OptionValue(0));
    FakeMainWindow main;
    main.active = false;
    QPointer<TfmHintWindow> window =
        new TfmHintWindow(*shell.guiLanguage, *shell.options, LoggedOnEntry(), main.Services());
    bool everShown = false;
    QTRY_VERIFY_WITH_TIMEOUT(
        (everShown = everShown || (window && window->isVisible()), window.isNull()), 5000);
    QVERIFY(!everShown);
    QCOMPARE(main.requests, 0);
  }

  // Shown while the main window is active: the first picture is asked for after a moment.
  void ShownAndAsksForPicture() {
    qrv::test::ShellFixture shell;
    FakeMainWindow main;
    QPointer<TfmHintWindow> window = ShownHint(shell, main);
    QVERIFY(window != nullptr);
    QTRY_COMPARE(main.requests, 1);
    window->close();
  }

  // An action closes an unpinned window and leaves a pinned one open.
  void PinnedWindowStaysAfterAction() {
    qrv::test::ShellFixture shell;
    FakeMainWindow main;
    QPointer<TfmHintWindow> pinned = ShownHint(shell, main);
    QVERIFY(pinned != nullptr);
    pinned->SetSticked(true);
    QVERIFY(pinned->isVisible());
    QVERIFY(pinned->ActionButton(qrv::Mode::kFileTransfer) != nullptr);
    QTest::mouseClick(pinned->ActionButton(qrv::Mode::kFileTransfer), Qt::LeftButton);
    QCOMPARE(main.started, std::vector<qrv::Mode>({qrv::Mode::kFileTransfer}));
    QCoreApplication::processEvents();
    QVERIFY(pinned);
    QVERIFY(pinned->isVisible());
    // A pinned window is not closed by the pointer leaving it.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(pinned, &leave);
    QVERIFY(!pinned->CloseTimer().isActive());

    QPointer<TfmHintWindow> unpinned = ShownHint(shell, main);
    QVERIFY(unpinned != nullptr);
    QTest::mouseClick(unpinned->ActionButton(qrv::Mode::kTaskManager), Qt::LeftButton);
    QCOMPARE(main.started,
             std::vector<qrv::Mode>({qrv::Mode::kFileTransfer, qrv::Mode::kTaskManager}));
    QTRY_VERIFY(unpinned.isNull());
    pinned->close();
  }

  // Every mode has its button; those the console cannot start yet are disabled and say so.
  void ButtonsOfModesNotAvailableAreDisabled() {
    qrv::test::ShellFixture shell;
    FakeMainWindow main;
    HintServices services = main.Services();
    const auto available = [](qrv::Mode mode) {
      return mode == qrv::Mode::kFullControl || mode == qrv::Mode::kViewOnly ||
             mode == qrv::Mode::kRemoteDesktop;
    };
    services.modeAvailable = [&](qrv::Mode mode, const ConnectionPtr&) { return available(mode); };
    QPointer<TfmHintWindow> window =
        new TfmHintWindow(*shell.guiLanguage, *shell.options, LoggedOnEntry(), services);
    for (const qrv::Mode mode : qrv::kUserModes) {
      QToolButton* button = window->ActionButton(mode);
      QVERIFY2(button != nullptr, qPrintable(QString::number(qrv::ToActionCode(mode))));
      QCOMPARE(button->isEnabled(), available(mode));
      if (!available(mode)) QCOMPARE(button->toolTip(), QStringLiteral("Not available yet"));
    }
    window->close();
  }

  // Period 0 stops the automatic refresh; a click on the image still asks.
  void RefreshPeriodZeroStopsRefreshing() {
    qrv::test::ShellFixture shell;
    FakeMainWindow main;
    QPointer<TfmHintWindow> window = ShownHint(shell, main);
    QVERIFY(window != nullptr);
    QVERIFY(window->RefreshTimer().isActive());  // option 28's default, 15 seconds
    QCOMPARE(window->RefreshTimer().interval(), 15000);
    window->RefreshSpin()->setValue(0);
    QVERIFY(!window->RefreshTimer().isActive());
    QCOMPARE(shell.options->ReadInt(qrv::kOptAvararUpdateTime), 0);
    QTRY_COMPARE(main.requests, 1);  // the first picture
    QTest::mouseClick(window->Image(), Qt::LeftButton);
    QCOMPARE(main.requests, 2);
    window->RefreshSpin()->setValue(20);
    QCOMPARE(window->RefreshTimer().interval(), 20000);
    window->close();
  }

  // Closing a shown window remembers whether its actions panel was open (option 44).
  void ClosingRemembersActionsPanel() {
    qrv::test::ShellFixture shell;
    FakeMainWindow main;
    QPointer<TfmHintWindow> window = ShownHint(shell, main);
    QVERIFY(window != nullptr);
    QVERIFY(window->ActionsExpanded());
    const int expandedHeight = window->height();
    window->SetActionsExpanded(false);
    QVERIFY(window->height() < expandedHeight);
    window->close();
    QVERIFY(!shell.options->ReadBool(qrv::kOptHintWindowFull));
  }

  // Collapsing the actions panel takes FExpandedHeight less the header less 6 pixels off the
  // panel group and the window; expanding gives it back. Each state change moves the sizes
  // once, however often it is asked for, and a second round moves by the same amount.
  void ActionsPanelMovesByItsAmount() {
    qrv::test::ShellFixture shell;
    FakeMainWindow main;
    QPointer<TfmHintWindow> window = ShownHint(shell, main);
    QVERIFY(window != nullptr);
    QVERIFY(window->ActionsExpanded());
    QWidget* group = window->ActionsGroup();
    const int header = window->ActionsHeader()->height();
    QCOMPARE(group->height(), window->ExpandedHeight());
    const int amount = window->ExpandedHeight() - header - 6;
    QVERIFY(amount > 0);
    QCOMPARE(window->ActionsResizeAmount(), amount);
    const int windowHeight = window->height();
    const int groupHeight = group->height();

    struct Step {
      bool expanded;
      int window;
      int group;
    };
    const Step steps[] = {
        {false, windowHeight - amount, groupHeight - amount},
        {false, windowHeight - amount, groupHeight - amount},
        {true, windowHeight, groupHeight},
        {true, windowHeight, groupHeight},
        {false, windowHeight - amount, groupHeight - amount},
        {true, windowHeight, groupHeight},
    };
    for (const Step& step : steps) {
      window->SetActionsExpanded(step.expanded);
      QCOMPARE(window->ActionsExpanded(), step.expanded);
      QTRY_COMPARE(window->height(), step.window);
      QTRY_COMPARE(group->height(), step.group);
      QCOMPARE(window->ActionsHeader()->height(), header);
    }
    // The header's own button does the same.
    window->ActionsHeader()->click();
    QVERIFY(!window->ActionsExpanded());
    QTRY_COMPARE(window->height(), windowHeight - amount);
    window->close();
  }

  // Expanding grows the window by the amount, unless the group's larger minimum already
  // made it grow: a window at its smallest is grown by its layout and must not grow twice; a
  // little taller, the layout grows it part of the way and the window the rest; taller still,
  // the window grows itself.
  void ExpandingGrowsTheWindowOnce_data() {
    QTest::addColumn<double>("extraOfAmount");  // height above the smallest, in amounts
    QTest::newRow("at its smallest: the layout grows it") << 0.0;
    QTest::newRow("a little taller: both grow it") << 0.5;
    QTest::newRow("taller: the window grows itself") << 1.5;
  }
  void ExpandingGrowsTheWindowOnce() {
    QFETCH(double, extraOfAmount);
    qrv::test::ShellFixture shell;
    FakeMainWindow main;
    QPointer<TfmHintWindow> window = ShownHint(shell, main);
    QVERIFY(window != nullptr);
    const int amount = window->ActionsResizeAmount();
    const int extra = static_cast<int>(extraOfAmount * amount);
    const int start = window->minimumHeight() + extra;
    window->resize(window->width(), start);
    QTRY_COMPARE(window->height(), start);
    window->SetActionsExpanded(false);
    QTRY_COMPARE(window->height(), start - amount);
    QCOMPARE(window->minimumHeight(), start - extra - amount);
    window->SetActionsExpanded(true);
    QTRY_COMPARE(window->height(), start);
    QCoreApplication::processEvents();  // nothing posted grows it a second time
    QCOMPARE(window->height(), start);
    window->close();
  }

  // The controller opens hints only for logged-on entries with option 29 on, keeps one
  // unpinned hint at a time, and hands a picture to every hint of the entry.
  void ControllerRules() {
    qrv::test::ShellFixture shell;
    shell.options->WriteOption(qrv::kOptHintWindowShowInterval, qrv::OptionValue(10));
    FakeMainWindow main;
    qrv::gui::HintController hints(*shell.guiLanguage, *shell.options, main.Services());
    ConnectionPtr first = LoggedOnEntry();
    ConnectionPtr second = LoggedOnEntry();
    ConnectionPtr offline = LoggedOnEntry();
    offline->LogedIn = false;
    QVERIFY(hints.ShowFor(offline, QPoint(10, 10)) == nullptr);
    TfmHintWindow* a = hints.ShowFor(first, QPoint(10, 300));
    QVERIFY(a != nullptr);
    QCOMPARE(hints.ShowFor(first, QPoint(12, 300)), a);
    a->SetSticked(true);
    QPointer<TfmHintWindow> b = hints.ShowFor(second, QPoint(10, 300));
    QVERIFY(b && b != a);
    TfmHintWindow* c = hints.ShowFor(first, QPoint(10, 300));  // a is pinned: a new one
    QVERIFY(c != a);
    QTRY_VERIFY(b.isNull());
    QCOMPARE(hints.Windows().size(), std::size_t(2));

    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::red);
    hints.DeliverPicture(first, picture);
    QVERIFY(!a->Image()->pixmap().isNull());
    QCOMPARE(a->Image()->pixmap().toImage().pixelColor(a->Image()->pixmap().width() / 2,
                                                       a->Image()->pixmap().height() / 2),
             QColor(Qt::red));

    shell.options->WriteOption(qrv::kOptUseHintWindow, qrv::OptionValue(false));
    QVERIFY(hints.ShowFor(second, QPoint(10, 300)) == nullptr);
  }
};

QTEST_MAIN(HintWindowTest)
#include "hint_window_test.moc"
