// The "Search servers" window as the operator works it: opened from the main window's Tools
// menu, ranges added through the range dialog and kept in the options, searches against a
// server peer on 127.x addresses (the console's ping is the test's: no ICMP leaves it), the
// links, Cancel, the close refused while searching, and "Add" into the address book.
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include "console_fixture.h"
#include "core/addressbook/option_table.h"
#include "gui/app/feature_windows.h"
#include "gui/discovery/add_ip_range_dialog.h"
#include "gui/discovery/find_servers_window.h"
#include "server_peer.h"

using qrv::gui::TfmAddIpRange;
using qrv::gui::TfmFindServers;

namespace {

// Upper bound for the waits on a search to end; the stalling peers below hold each probe for this
// same 60000 ms.
constexpr int kPatience = 60000;  // ms; only reached when something is broken

// Opens a new search window by the Tools menu, as the operator does; the window it opened.
TfmFindServers* OpenSearchWindow(qrv::gui::TfmMain& main) {
  // Without the Tools menu there is nothing to click, so null is returned and the caller's QVERIFY
  // fails instead of crashing.
  QMenu* tools = main.findChild<QMenu*>(QStringLiteral("miTools"));
  if (tools == nullptr) return nullptr;
  QAction* command = main.findChild<QAction*>(QStringLiteral("actFindServers"));
  // Collects every visible search window among the top-level widgets. It is called before and
  // after the click, so the new window can be told apart from ones already open.
  const auto open = [] {
    QList<TfmFindServers*> windows;
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (auto* window = qobject_cast<TfmFindServers*>(widget); window && window->isVisible())
        windows.append(window);
    return windows;
  };
  const QList<TfmFindServers*> before = open();
  // The menu must be exposed before actionGeometry gives a point on screen that a click can land
  // on.
  tools->popup(main.mapToGlobal(QPoint(10, 10)));
  if (!QTest::qWaitForWindowExposed(tools)) return nullptr;
  QTest::mouseClick(tools, Qt::LeftButton, {}, tools->actionGeometry(command).center());
  // The first visible window that was not in the earlier list is the one the click opened; windows
  // that were already open are skipped.
  for (TfmFindServers* window : open()) {
    if (before.contains(window)) continue;
    (void)QTest::qWaitForWindowExposed(window);
    return window;
  }
  // Null when the click opened no new window, for example because the command was disabled.
  return nullptr;
}

// The operator comes back to the window (after a dialog) before using its keys.
void Activate(QWidget* window) {
  // Closing a dialog may leave focus elsewhere, so the window is activated again before the key
  // clicks that follow.
  window->activateWindow();
  (void)QTest::qWaitForWindowActive(window);
}

// Adds a range through Ctrl+A and the dialog, typing as the operator does.
void AddRangeByDialog(TfmFindServers* window, const QString& name, const QString& start,
                      const QString& end) {
  // The answer is registered before Ctrl+A is pressed, because the dialog comes up during that key
  // press; the handler then fills the dialog and confirms it.
  qrv::test::AnswerNextDialog<TfmAddIpRange>([=](TfmAddIpRange* dialog) {
    // The name is cleared, while the address fields are fully selected instead, so the typed text
    // replaces whatever the dialog put in them.
    dialog->RangeName()->clear();
    QTest::keyClicks(dialog->RangeName(), name);
    dialog->RangeStart()->selectAll();
    QTest::keyClicks(dialog->RangeStart(), start);
    dialog->RangeStop()->selectAll();
    QTest::keyClicks(dialog->RangeStop(), end);
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("btnOK")), Qt::LeftButton);
  });
  Activate(window);
  // With a range tree item focused, Ctrl+A opens the range dialog that the handler above answers.
  QTest::keyClick(window->RangeTree(), Qt::Key_A, Qt::ControlModifier);
}

// Finds a button by its object name, or returns null if there is none.
QPushButton* Button(QWidget* window, const char* name) {
  return window->findChild<QPushButton*>(QString::fromLatin1(name));
}

}  // namespace

// Each slot builds its own Console and, where it needs one, its own server peer, so no options or
// windows carry over between slots.
class FindServersTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // Adds two ranges out of name order, then checks the tree, the stored option, an edit, a reopen
  // and a delete.
  void RangesAreKeptInTheOptionsThroughTheDialog() {
    qrv::test::Console console;
    QVERIFY(console.Open());
    console.window->show();
    TfmFindServers* window = OpenSearchWindow(*console.window);
    QVERIFY(window != nullptr);
    QCOMPARE(window->windowTitle(), QStringLiteral("Search servers"));

    AddRangeByDialog(window, QStringLiteral("Zeta, lab"), QStringLiteral("127.0.0.1"),
                     QStringLiteral("127.0.0.9"));
    // QTRY, because the tree is refilled only after the dialog has been answered and closed.
    QTRY_COMPARE(window->RangeTree()->topLevelItemCount(), 1);
    AddRangeByDialog(window, QStringLiteral("Alpha"), QStringLiteral("127.0.1.1"),
                     QStringLiteral("127.0.1.2"));
    QTRY_COMPARE(window->RangeTree()->topLevelItemCount(), 2);
    // Sorted by name, each expanded with its two addresses.
    QTreeWidgetItem* alpha = window->RangeTree()->topLevelItem(0);
    QCOMPARE(alpha->text(0), QStringLiteral("Alpha"));
    QCOMPARE(alpha->childCount(), 2);
    QCOMPARE(alpha->child(1)->text(0), QStringLiteral("127.0.1.2"));
    QVERIFY(alpha->isExpanded());
    // Each range is stored as a quoted "name=start,end" item, because its text contains commas.
    // The items are stored in name order, so Alpha comes first even though it was added second.
    QCOMPARE(QString::fromStdString(console.core->Options().ReadText(qrv::kOptSearchIPRanges)),
             QStringLiteral("\"Alpha=127.0.1.1,127.0.1.2\",\"Zeta, lab=127.0.0.1,127.0.0.9\""));

    // Edit through a selected address (its range is edited), "0…255" fills the end.
    window->RangeTree()->setCurrentItem(alpha->child(0));
    qrv::test::AnswerNextDialog<TfmAddIpRange>([](TfmAddIpRange* dialog) {
      QCOMPARE(dialog->RangeName()->text(), QStringLiteral("Alpha"));
      dialog->RangeStart()->selectAll();
      QTest::keyClicks(dialog->RangeStart(), QStringLiteral("127.0.2.7"));
      QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("btnFillRange")),
                        Qt::LeftButton);
      QCOMPARE(dialog->RangeStop()->text(), QStringLiteral("127.0.2.255"));
      QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("btnOK")), Qt::LeftButton);
    });
    Activate(window);
    // Ctrl+E on a child item edits the parent range, not a separate address.
    QTest::keyClick(window->RangeTree(), Qt::Key_E, Qt::ControlModifier);
    // Alpha keeps its name and so stays first, which means its first child shows the new start.
    QTRY_COMPARE(window->RangeTree()->topLevelItem(0)->child(0)->text(0),
                 QStringLiteral("127.0.2.7"));

    // Closed and opened again: the ranges come back from the option.
    QPointer<TfmFindServers> first(window);
    // The QPointer goes null only when the window is deleted, which proves that Close frees the
    // window and does not just hide it.
    QTest::mouseClick(Button(window, "btnClose"), Qt::LeftButton);
    QTRY_VERIFY(first.isNull());  // closed and freed
    TfmFindServers* again = OpenSearchWindow(*console.window);
    QVERIFY(again != nullptr);
    QCOMPARE(again->RangeTree()->topLevelItemCount(), 2);
    QCOMPARE(again->RangeTree()->topLevelItem(0)->child(1)->text(0), QStringLiteral("127.0.2.255"));
    // Zeta, at index 1 after sorting, is expanded on reopen as well.
    QVERIFY(again->RangeTree()->topLevelItem(1)->isExpanded());

    // Delete through Ctrl+D on the selected range.
    again->RangeTree()->setCurrentItem(again->RangeTree()->topLevelItem(1));
    Activate(again);
    // Ctrl+D removes the range at once: there is no confirming dialog, so the next check needs no
    // QTRY.
    QTest::keyClick(again->RangeTree(), Qt::Key_D, Qt::ControlModifier);
    QCOMPARE(again->RangeTree()->topLevelItemCount(), 1);
    // The option is rewritten right after the delete, leaving only Alpha with its edited
    // addresses.
    QCOMPARE(QString::fromStdString(console.core->Options().ReadText(qrv::kOptSearchIPRanges)),
             QStringLiteral("\"Alpha=127.0.2.7,127.0.2.255\""));
  }

  // The range .2 to .4 gives three probes against the peer's port, and only .3 answers.
  void SearchListsTheComputersAndAddPutsTheCheckedServersIntoTheBook() {
    // A server on 127.0.0.1 and 127.0.0.3, one port.
    qrv::test::ServerPeer server({"--listen", "127.0.0.3:0"});
    QVERIFY(server.Port() != 0);
    qrv::test::Console console;
    QVERIFY(console.Open());
    // The search probes on the port in the options, so it is pointed at the peer's port, which the
    // system picked.
    QVERIFY(console.core->Options().WriteOption(qrv::kOptPort, qrv::OptionValue(server.Port())));
    QVERIFY(console.core->Options().WriteOption(qrv::kOptSearchIPRanges,
                                                "\"Lab=127.0.0.2,127.0.0.4\""));
    console.window->show();
    TfmFindServers* window = OpenSearchWindow(*console.window);
    QVERIFY(window != nullptr);

    QTest::mouseClick(Button(window, "btnFind"), Qt::LeftButton);
    // A fast search may already be over when this line runs, so either state is accepted here.
    QVERIFY(window->Searching() || window->Servers().Rows().size() == 3);
    QTRY_VERIFY_WITH_TIMEOUT(!window->Searching(), kPatience);
    QVERIFY(!window->StatusPanel()->isVisible());
    // The progress maximum equals the count of addresses in the range: .2, .3 and .4 give 3, and a
    // finished search leaves the value at that maximum.
    QCOMPARE(window->Progress()->value(), window->Progress()->maximum());
    QCOMPARE(window->Progress()->maximum(), 3);
    const auto& rows = window->Servers().Rows();
    QCOMPARE(rows.size(), std::size_t{3});
    int found = 0;
    for (const auto& row : rows) {
      const bool server3 = row.address == QStringLiteral("127.0.0.3");
      // Only the address that answered is found, and a found row comes checked by itself.
      QCOMPARE(row.found, server3);
      QCOMPARE(row.checked, server3);
      found += row.found ? 1 : 0;
    }
    QCOMPARE(found, 1);
    // Column 2 holds the status text; row 0 may be either address, so both texts are accepted.
    const QModelIndex status = window->Servers().index(0, 2);
    QVERIFY(status.data().toString() == QStringLiteral("Server found") ||
            status.data().toString() == QStringLiteral("No server"));

    // The links check and uncheck every computer.
    auto* selectAll = window->findChild<QLabel*>(QStringLiteral("lbSelectAll"));
    auto* unselectAll = window->findChild<QLabel*>(QStringLiteral("lbUnselectAll"));
    QTest::mouseClick(selectAll, Qt::LeftButton);
    for (const auto& row : window->Servers().Rows())
      QVERIFY(row.checked);
    QTest::mouseClick(unselectAll, Qt::LeftButton);
    for (const auto& row : window->Servers().Rows())
      QVERIFY(!row.checked);

    // Check the server again by its box, as the operator does, and add it.
    const QModelIndex serverRow = [&] {
      for (int i = 0; i < 3; ++i)
        if (rows[static_cast<std::size_t>(i)].found) return window->Servers().index(i, 0);
      return QModelIndex();
    }();
    QTreeView* list = window->ServerList();
    const QRect box = list->visualRect(serverRow);
    // Clicks the check box: left edge plus half the indicator width plus 4 pixels. For a 13 px
    // indicator that is left + 6 + 4 = left + 10, at the row's vertical centre.
    QTest::mouseClick(
        list->viewport(), Qt::LeftButton, {},
        QPoint(box.left() + list->style()->pixelMetric(QStyle::PM_IndicatorWidth) / 2 + 4,
               box.center().y()));
    // QTRY, because the check state changes through the model after the view handles the click.
    QTRY_VERIFY(window->Servers().Rows()[static_cast<std::size_t>(serverRow.row())].checked);
    // The name is taken before Add, because Add closes and frees the window.
    const QString name = window->Servers().Rows()[static_cast<std::size_t>(serverRow.row())].name;

    const std::size_t before = console.core->Book().Connections().size();
    QPointer<TfmFindServers> guard(window);
    // Add adds the checked rows, here one, to the address book and then closes the window.
    QTest::mouseClick(Button(window, "btnAddServers"), Qt::LeftButton);
    QTRY_VERIFY(guard.isNull());  // closed and freed
    const auto& entries = console.core->Book().Connections();
    QCOMPARE(entries.size(), before + 1);
    const auto settings = entries.back()->Settings();
    QCOMPARE(QString::fromStdString(settings->Caption), name);
    // The host is either the address itself or the row's name.
    QVERIFY(settings->PeerHost == "127.0.0.3" ||
            QString::fromStdString(settings->PeerHost) == name);
    // The entry gets the port from the options, which is the peer's port.
    QCOMPARE(settings->FPort, server.Port());
    // Saved, and shown in the main list.
    qrv::TQRVConnectionManager saved(console.folder.Path() / "connections_3.4.xml");
    (void)saved.LoadConnections();
    QCOMPARE(saved.Connections().size(), before + 1);
  }

  void CloseIsRefusedWhileSearchingAndCancelEndsTheSearch() {
    // The fault holds every accepted probe, so the search stays running until it is stopped.
    qrv::test::ServerPeer stalling({"--listen", "127.0.0.5:0", "--fault", "accept:stall:60000"});
    QVERIFY(stalling.Port() != 0);
    qrv::test::Console console;
    QVERIFY(console.Open());
    QVERIFY(console.core->Options().WriteOption(qrv::kOptPort, qrv::OptionValue(stalling.Port())));
    QVERIFY(console.core->Options().WriteOption(qrv::kOptSearchIPRanges,
                                                "\"Stall=127.0.0.5,127.0.0.5\""));
    console.window->show();
    TfmFindServers* window = OpenSearchWindow(*console.window);
    QVERIFY(window != nullptr);
    QTest::mouseClick(Button(window, "btnFind"), Qt::LeftButton);
    // No QTRY: the stalled probe makes sure the search is still running right after the click.
    QVERIFY(window->Searching());
    QVERIFY(window->StatusPanel()->isVisible());
    QVERIFY(!Button(window, "btnFind")->isEnabled());

    // Close is refused while searching: the window stays visible and the search goes on.
    QTest::mouseClick(Button(window, "btnClose"), Qt::LeftButton);
    QVERIFY(window->isVisible());
    QVERIFY(window->Searching());

    QTest::mouseClick(Button(window, "btnStop"), Qt::LeftButton);
    // Stop disables itself at once, but the search ends later, hence the wait on the next line.
    QVERIFY(!Button(window, "btnStop")->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(!window->Searching(), kPatience);
    // Find is enabled again only once the search has ended.
    QVERIFY(Button(window, "btnFind")->isEnabled());
    QPointer<TfmFindServers> guard(window);
    QTest::mouseClick(Button(window, "btnClose"), Qt::LeftButton);
    QTRY_VERIFY(guard.isNull());
  }

  void ClosingTheConsoleEndsARunningSearch() {
    qrv::test::ServerPeer stalling({"--listen", "127.0.0.6:0", "--fault", "accept:stall:60000"});
    // Held by a unique_ptr so the console can be destroyed in the middle of the test.
    auto console = std::make_unique<qrv::test::Console>();
    QVERIFY(console->Open());
    QVERIFY(console->core->Options().WriteOption(qrv::kOptPort, qrv::OptionValue(stalling.Port())));
    QVERIFY(console->core->Options().WriteOption(qrv::kOptSearchIPRanges,
                                                 "\"Stall=127.0.0.6,127.0.0.6\""));
    console->window->show();
    TfmFindServers* window = OpenSearchWindow(*console->window);
    QVERIFY(window != nullptr);
    QPointer<TfmFindServers> guard(window);
    QTest::mouseClick(Button(window, "btnFind"), Qt::LeftButton);
    QVERIFY(window->Searching());

    // Several may be open: each is listed with the feature windows, as no entry's window.
    TfmFindServers* second = OpenSearchWindow(*console->window);
    QVERIFY(second != nullptr && second != window);
    QPointer<TfmFindServers> secondGuard(second);
    qrv::gui::FeatureWindows& windows = console->window->Windows();
    // Both windows are listed with the feature windows, in the order they were opened.
    QCOMPARE(windows.Windows(), std::vector<QWidget*>({window, second}));
    // They belong to no address book entry, so neither the lookup by a null entry nor Find returns
    // them.
    QVERIFY(windows.WindowsOf(nullptr).empty());
    QVERIFY(windows.Find(nullptr, qrv::Mode::kFullControl) == nullptr);

    console.reset();  // the main window goes: the search is cancelled and waited for
    // Plain QVERIFY: both windows are already freed when reset returns.
    QVERIFY(guard.isNull());
    QVERIFY(secondGuard.isNull());
  }
};

QTEST_MAIN(FindServersTest)
#include "find_servers_test.moc"
