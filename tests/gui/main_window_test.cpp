// The main window driven as a user drives it: the list and its rows, the connection dialog,
// renaming, moving entries and groups by drag and drop, and switching the language.
#include <QCheckBox>
#include <QComboBox>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QToolTip>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "cli/cli.h"
#include "console_fixture.h"
#include "gui/app/connection_dialog.h"
#include "gui/app/group_tree.h"
#include "gui/app/language_dialog.h"
#include "gui/app/logon_dialogs.h"
#include "gui/app/mode_panel.h"
#include "gui/app/rows_drag.h"
#include "gui/shell/error_report.h"

using qrv::ConnectionPtr;
using qrv::ConnectionSettings;
using qrv::gui::ConnectionListModel;
using qrv::gui::ListRow;
using qrv::gui::RowKind;

namespace {

// findChild searches every descendant of the window and returns nullptr when no action has this
// object name. Callers call trigger() or isChecked() on the result directly, so each name they
// pass must exist in the window.
QAction* ActionNamed(QWidget& window, const char* name) {
  return window.findChild<QAction*>(QString::fromLatin1(name));
}

// The rows the list shows, as kind letters and captions: "T:Groups", "U", "G:Servers",
// "E:PC-1".
QStringList RowsOf(ConnectionListModel& model) {
  // Walks RowCountAll() rather than rowCount(), so every row the model holds is listed. The
  // caption comes from column 0's display data. An up row is written as a bare "U" without its
  // text, so the expected lists stay the same in any language.
  QStringList rows;
  for (int row = 0; row < model.RowCountAll(); ++row) {
    const ListRow& r = model.RowAt(row);
    const QString caption = model.index(row, 0).data().toString();
    // The switch has no default: a row kind not named here adds nothing to the list, and the
    // comparison would then fail on a shorter list.
    switch (r.kind) {
      case RowKind::kTitle:
        rows << QStringLiteral("T:") + caption;
        break;
      case RowKind::kUp:
        rows << QStringLiteral("U");
        break;
      case RowKind::kGroup:
        rows << QStringLiteral("G:") + caption;
        break;
      case RowKind::kEntry:
        rows << QStringLiteral("E:") + caption;
        break;
    }
  }
  return rows;
}

// Turns UTF-8 literals into a QStringList, so QCOMPARE can set the expected rows beside RowsOf()'s
// result and print both when they differ.
QStringList Rows(std::initializer_list<const char*> rows) {
  QStringList list;
  for (const char* row : rows)
    list << QString::fromUtf8(row);
  return list;
}

// Two groups ("Servers" holding "Racks") and three entries at the top level.
struct SmallBook {
  // ID of the "Servers" group. It is only known once Write() has run, because TQRVGroup::Create()
  // makes the ID. Tests read it after OpenShown() or Write().
  std::string servers;
  // ID of "Racks", whose parent is "Servers". It never shows at the top level; it only appears
  // inside Servers or in the tree.
  std::string racks;
  void Write(qrv::test::Console& console) {
    qrv::test::WriteAddressBook(console.folder.Path(), [&](qrv::TQRVConnectionManager& book) {
      auto serversGroup = qrv::TQRVGroup::Create();
      serversGroup->FCaption = "Servers";
      servers = serversGroup->FGroupId;
      auto racksGroup = qrv::TQRVGroup::Create();
      racksGroup->FCaption = "Racks";
      // Nesting Racks under Servers lets the tests open a group and drop a group onto its own
      // child.
      racksGroup->FParentGroupId = servers;
      racks = racksGroup->FGroupId;
      book.AddGroup(serversGroup);
      book.AddGroup(racksGroup);
      // "PC-2" and "PC-10" differ in natural and plain string order. Under natural order the list
      // shows PC-2 before PC-10, as the first test expects.
      for (const char* name : {"PC-10", "PC-2", "Mail"})
        book.AddConnection(qrv::test::MakeEntry(book, name, "127.0.0.1", 1));
    });
  }
  // Writes the address book, opens the console on it and shows its window.
  bool OpenShown(qrv::test::Console& console) {
    // The book must be on disk before Open(), which reads it from the console's folder.
    Write(console);
    if (!console.Open()) return false;
    console.window->show();
    // Returns whether the window was really exposed, so the caller's QVERIFY fails when showing it
    // did not work.
    return QTest::qWaitForWindowExposed(console.window.get());
  }
};

}  // namespace

// Each slot builds its own Console and book, so no state carries from one test to the next.
class MainWindowTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void ShowsTheCurrentGroupInListGroups() {
    qrv::test::Console console;
    SmallBook book;
    QVERIFY(book.OpenShown(console));
    auto& window = *console.window;
    // The window title is the bare application name while no entry is open.
    QCOMPARE(window.windowTitle(), QStringLiteral("Quorvane"));
    // Natural order, groups first, each list group under its title.
    QCOMPARE(RowsOf(window.Model()),
             Rows({"T:Groups", "G:Servers", "T:Other computers", "E:Mail", "E:PC-2", "E:PC-10"}));
    // Opening a group: the up row leads back.
    window.ChangeCurrentGroup(book.servers);
    // Inside Servers there are no entries, so no "Other computers" title is shown. Row 1 is the up
    // row and row 2 is the nested Racks group.
    QCOMPARE(RowsOf(window.Model()), Rows({"T:Groups", "U", "G:Racks"}));
    QCOMPARE(qrv::gui::GroupTree::GroupIdOf(window.Groups()->currentItem()), book.servers);
    // Row 1 is the up row here, and Return on it leads back to the parent level.
    window.IconView()->setCurrentIndex(window.Model().index(1, 0));
    QTest::keyClick(window.IconView(), Qt::Key_Return);
    // At the top level, row 0 is the "Groups" title and row 1 is the Servers group again.
    QCOMPARE(window.Model().RowAt(1).kind, RowKind::kGroup);  // back at the top level
    // An ID that names no group changes nothing.
    window.ChangeCurrentGroup("{not-a-group}");
    // The unknown ID leaves the list at the top level, so row 1 is still the Servers group.
    QCOMPARE(window.Model().RowAt(1).group->FGroupId, book.servers);
    // Without grouping there are no titles; sorting by name the other way round.
    ActionNamed(window, "actGroupView")->trigger();
    // Sorting descending by column 0 reverses the entries (PC-10, PC-2, Mail), while the group
    // still comes before them.
    window.Model().sort(0, Qt::DescendingOrder);
    QCOMPARE(RowsOf(window.Model()), Rows({"G:Servers", "E:PC-10", "E:PC-2", "E:Mail"}));
    // The entries' state chooses their list group: a logged-on one moves up.
    ActionNamed(window, "actGroupView")->trigger();
    // Under descending order Mail is the last row, which is why the last index is read here.
    ConnectionPtr mail = window.Model().RowAt(window.Model().RowCountAll() - 1).record;
    QCOMPARE(mail->Settings()->Caption, std::string("Mail"));
    mail->Connected = true;
    mail->LogedIn = true;
    // The book is told the entry changed before the rows are read, and the model then places Mail
    // under a new "Logged on" title.
    console.core->Book().UpdateConnectionView(mail);
    QCOMPARE(RowsOf(window.Model()), Rows({"T:Groups", "G:Servers", "T:Logged on", "E:Mail",
                                           "T:Other computers", "E:PC-10", "E:PC-2"}));
    // The count label in the status area also reflects the change of state.
    QVERIFY(window.findChild<QLabel*>(QStringLiteral("lbCount"))
                ->text()
                .contains(QStringLiteral("1 logged on")));
    // The flags are put back so the entry ends the test as it began.
    mail->Connected = false;
    mail->LogedIn = false;
  }

  void EachStyleShowsTheRows() {
    qrv::test::Console console;
    SmallBook book;
    QVERIFY(book.OpenShown(console));
    auto& window = *console.window;
    for (int style = 0; style < 4; ++style) {
      // The casts cover the four enum values 0 to 3. CurrentView() changes with the style, so it
      // is fetched again on each pass.
      window.SetListStyle(static_cast<qrv::gui::ListStyle>(style));
      QAbstractItemView* view = window.CurrentView();
      QVERIFY(view->isVisible());
      // Every entry has a picture of the style's size; titles have none.
      const QPixmap picture = window.Model().index(3, 0).data(Qt::DecorationRole).value<QPixmap>();
      QVERIFY(!picture.isNull());
      QVERIFY(window.Model().index(0, 0).data(Qt::DecorationRole).isNull());
      QVERIFY(view->visualRect(window.Model().index(3, 0)).isValid());
    }
    // The style is kept in option 18.
    QCOMPARE(console.core->Options().ReadInt(qrv::kOptListStyle), 3);
  }

  void AddsAnEntryThroughTheDialog() {
    qrv::test::Console console;
    QVERIFY(console.Open());
    auto& window = *console.window;
    window.show();
    QString hintSeen;
    // The answer is registered before actAdd opens the dialog; the handler runs once the dialog
    // appears.
    qrv::test::AnswerNextDialog<qrv::gui::TfmConnectionOptions>(
        [&](qrv::gui::TfmConnectionOptions* dialog) {
          QCOMPARE(dialog->windowTitle(), QStringLiteral("New connection"));
          auto* caption = dialog->findChild<QLineEdit*>(QStringLiteral("edCaption"));
          auto* host = dialog->findChild<QLineEdit*>(QStringLiteral("edHost"));
          QVERIFY(caption->text().isEmpty());
          // OK with no name: a hint, and the dialog stays.
          dialog->findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
          hintSeen = dialog->LastHint();
          QVERIFY(dialog->isVisible());
          // Typing the host fills the name while the name was not edited.
          QTest::keyClicks(host, QStringLiteral("127.0.0.7"));
          QCOMPARE(caption->text(), QStringLiteral("127.0.0.7"));
          caption->clear();
          QTest::keyClicks(caption, QStringLiteral("Lab printer"));
          QTest::keyClicks(host, QStringLiteral("9"));
          QCOMPARE(caption->text(), QStringLiteral("Lab printer"));
          // Blank screen and alpha-blended capture exclude each other.
          auto* blank = dialog->findChild<QCheckBox*>(QStringLiteral("cbBlankScreen"));
          auto* layered = dialog->findChild<QCheckBox*>(QStringLiteral("cbCaptureLayered"));
          blank->setChecked(true);
          // Checking the layered box after the blank box leaves blank unchecked.
          layered->setChecked(true);
          QVERIFY(!blank->isChecked());
          dialog->findChild<QSpinBox*>(QStringLiteral("sePort"))->setValue(6001);
          dialog->findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
        });
    ActionNamed(window, "actAdd")->trigger();
    QCOMPARE(hintSeen, QStringLiteral("Enter a name for the connection."));
    const auto entries = window.ListedEntries();
    QCOMPARE(entries.size(), std::size_t(1));
    QCOMPARE(entries[0]->Settings()->Caption, std::string("Lab printer"));
    QCOMPARE(entries[0]->Settings()->PeerHost, std::string("127.0.0.79"));
    QCOMPARE(entries[0]->Settings()->FPort, 6001);
    // Masking with 5 keeps the bits worth 1 and 4. The check wants only the 4 bit set.
    QCOMPARE(entries[0]->Settings()->Flags() & 5u, 4u);
    // Saved at once: a second manager reads it from the file.
    qrv::TQRVConnectionManager reread(console.folder.Path() / "connections_3.4.xml");
    QCOMPARE(reread.LoadConnections().connectionCount, std::size_t(1));

    // Cancel adds nothing.
    qrv::test::AnswerNextDialog<qrv::gui::TfmConnectionOptions>(
        [](qrv::gui::TfmConnectionOptions* dialog) { dialog->reject(); });
    ActionNamed(window, "actAdd")->trigger();
    QCOMPARE(window.ListedEntries().size(), std::size_t(1));
  }

  void RenamesInPlaceAndDeletes() {
    qrv::test::Console console;
    SmallBook book;
    QVERIFY(book.OpenShown(console));
    auto& window = *console.window;
    // Row 4 in the grouped list is PC-2: rows 0 to 3 are "T:Groups", "G:Servers", "T:Other
    // computers" and "E:Mail".
    ConnectionPtr pc2 = window.Model().RowAt(4).record;
    QCOMPARE(pc2->Settings()->Caption, std::string("PC-2"));
    window.SelectEntries({pc2});
    ActionNamed(window, "actRename")->trigger();
    // actRename opens an inline line editor as a child of the current view.
    auto* editor = window.CurrentView()->findChild<QLineEdit*>();
    QVERIFY(editor != nullptr);
    // While the caption is edited, Delete belongs to the text.
    QVERIFY(ActionNamed(window, "actDelete")->shortcut().isEmpty());
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("Print server"));
    QTest::keyClick(editor, Qt::Key_Return);
    QCOMPARE(pc2->Settings()->Caption, std::string("Print server"));
    // QTRY_VERIFY allows the Delete shortcut to come back after the editor closes, which may
    // happen on a later event.
    QTRY_VERIFY(!ActionNamed(window, "actDelete")->shortcut().isEmpty());

    // Delete asks first; the entry and the group (with its contents) go.
    window.SelectEntries({pc2});
    const int serversRow = window.Model().RowOfGroup(book.servers);
    // The Select flag adds the Servers row to the selection made by SelectEntries() instead of
    // replacing it, so both an entry and a group are deleted.
    window.IconView()->selectionModel()->select(window.Model().index(serversRow, 0),
                                                QItemSelectionModel::Select);
    qrv::test::AnswerNextDialog<QMessageBox>([](QMessageBox* box) {
      QCOMPARE(box->text(), QStringLiteral("Delete the selected groups and computers?"));
      box->button(QMessageBox::Yes)->click();
    });
    ActionNamed(window, "actDelete")->trigger();
    // With no group left, the "Groups" title disappears. The renamed entry was deleted, leaving
    // Mail and PC-10.
    QCOMPARE(RowsOf(window.Model()), Rows({"T:Other computers", "E:Mail", "E:PC-10"}));
    // Racks was nested in Servers, so deleting Servers also removes it from the book.
    QVERIFY(!console.core->Book().GetGroupById(book.racks));
    // The tree's first top-level item holds the top-level groups, and it is now empty.
    QCOMPARE(window.Groups()->topLevelItem(0)->childCount(), 0);
  }

  // The command-line client removes an entry while the console runs; the console's next
  // save (a rename in the window) keeps the removal, and the list drops the entry.
  void AnEntryRemovedByTheClientStaysRemoved() {
    qrv::test::Console console;
    SmallBook book;
    QVERIFY(book.OpenShown(console));
    auto& window = *console.window;
    std::istringstream in;
    std::ostringstream out;
    std::ostringstream err;
    // The client runs in-process on the same data folder with empty input. It must finish with
    // kDone before the window makes its own save.
    QCOMPARE(
        qrv::cli::RunCli({"--data-dir", console.folder.Path().string(), "book", "remove", "Mail"},
                         in, out, err),
        qrv::cli::ExitStatus::kDone);

    // Right after the removal the window still lists Mail, so row 4 is still PC-2.
    ConnectionPtr pc2 = window.Model().RowAt(4).record;
    QCOMPARE(pc2->Settings()->Caption, std::string("PC-2"));
    window.SelectEntries({pc2});
    ActionNamed(window, "actRename")->trigger();
    auto* editor = window.CurrentView()->findChild<QLineEdit*>();
    QVERIFY(editor != nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("Print server"));
    QTest::keyClick(editor, Qt::Key_Return);
    // The expected rows show Mail gone and "Print server" sorted after PC-10.
    QTRY_COMPARE(RowsOf(window.Model()),
                 Rows({"T:Groups", "G:Servers", "T:Other computers", "E:PC-10", "E:Print server"}));
    qrv::TQRVConnectionManager reread(console.folder.Path() / "connections_3.4.xml");
    QVERIFY(reread.LoadConnections());
    QVERIFY(reread.ConnectionByCaption("Mail") == nullptr);
    QVERIFY(reread.ConnectionByCaption("Print server") != nullptr);
  }

  // Rows dropped on a group's tile or on ".." in the list move there, as the system's drag
  // delivers them: to the widget under the pointer that takes drops. The drag's picture is
  // small, so the target stays in sight.
  void RowsDroppedOnAGroupTileOrTheUpRowMoveThere() {
    qrv::test::Console console;
    SmallBook book;
    QVERIFY(book.OpenShown(console));
    auto& window = *console.window;
    window.resize(1000, 700);
    auto& model = window.Model();
    QAbstractItemView* view = window.CurrentView();
    // Finds the widget under the row's centre that takes drops, walking up through parents, and
    // sends it enter, move and drop as a real drag would.
    const auto drop = [&](int row, const qrv::gui::DraggedRows& rows) {
      // QTRY_VERIFY waits until the layout has given the row a valid rectangle.
      QTRY_VERIFY(view->visualRect(model.index(row, 0)).isValid());
      const QPoint at =
          view->viewport()->mapTo(&window, view->visualRect(model.index(row, 0)).center());
      QWidget* target = window.childAt(at);
      while (target != nullptr && !target->acceptDrops())
        target = target->parentWidget();
      QVERIFY(target != nullptr);
      const QPoint local = target->mapFrom(&window, at);
      std::unique_ptr<QMimeData> data(qrv::gui::EncodeDraggedRows(rows));
      QDragEnterEvent enter(local, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(target, &enter);
      QDragMoveEvent move(local, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(target, &move);
      // A drag-move that is not accepted would not lead to a drop, so acceptance is checked before
      // the drop is sent.
      QVERIFY(move.isAccepted());
      QDropEvent dropped(local, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(target, &dropped);
      QCoreApplication::processEvents();
    };
    const ConnectionPtr mail = model.RowAt(3).record;
    QCOMPARE(mail->Settings()->Caption, std::string("Mail"));
    // DraggedRows holds connection IDs first and group IDs second. Here one entry is dropped onto
    // the Servers tile.
    drop(model.RowOfGroup(book.servers), {{mail->FConnectionID}, {}});
    QTRY_COMPARE(mail->Settings()->FParentGroupId, book.servers);

    window.ChangeCurrentGroup(book.servers);
    QTRY_COMPARE(model.RowAt(1).kind, qrv::gui::RowKind::kUp);
    // Inside Servers, row 1 is the up row; dropping on it moves Mail back to the top level, so its
    // parent ID becomes empty.
    drop(1, {{mail->FConnectionID}, {}});
    QTRY_VERIFY(mail->Settings()->FParentGroupId.empty());

    const QPixmap picture =
        qrv::gui::RowsDragPicture(QPixmap(256, 256), 3, window.devicePixelRatioF());
    QVERIFY(picture.deviceIndependentSize().width() <= 48);
    QVERIFY(picture.deviceIndependentSize().height() <= 48);
  }

  // A new group rebuilds the tree: the nodes the user opened stay open and the selected
  // node stays selected.
  void TheGroupTreeKeepsItsOpenNodesAndSelection() {
    qrv::test::Console console;
    SmallBook book;
    QVERIFY(book.OpenShown(console));
    auto& window = *console.window;
    qrv::gui::GroupTree* tree = window.Groups();
    // Only Servers is opened by hand; Racks stays closed, so the test can see that each node keeps
    // its own state.
    tree->ItemOfGroup(book.servers)->setExpanded(true);
    QVERIFY(!tree->ItemOfGroup(book.racks)->isExpanded());
    ActionNamed(window, "actAddGroup")->trigger();
    // If adding a group opened an inline editor, Return commits the suggested name. Without an
    // editor the test goes on as well.
    if (auto* editor = window.CurrentView()->findChild<QLineEdit*>())
      QTest::keyClick(editor, Qt::Key_Return);
    QCOMPARE(console.core->Book().Groups().size(), std::size_t(3));
    QVERIFY(tree->ItemOfGroup(book.servers)->isExpanded());
    QVERIFY(!tree->ItemOfGroup(book.racks)->isExpanded());
    // The current tree item's group ID must still be empty after the rebuild.
    QCOMPARE(qrv::gui::GroupTree::GroupIdOf(tree->currentItem()), std::string());
  }

  void MovesRowsByDragAndDrop() {
    qrv::test::Console console;
    SmallBook book;
    QVERIFY(book.OpenShown(console));
    auto& window = *console.window;
    window.resize(1000, 700);
    auto& model = window.Model();

    // Two entries dragged from the list onto the group row "Servers".
    const ConnectionPtr mail = model.RowAt(3).record;
    const ConnectionPtr pc2 = model.RowAt(4).record;
    window.SelectEntries({mail, pc2});
    std::unique_ptr<QMimeData> dragged(
        model.mimeData(window.IconView()->selectionModel()->selectedIndexes()));
    const QModelIndex serversRow = model.index(model.RowOfGroup(book.servers), 0);
    // Row and column of -1 mean a drop onto the given index itself, which is the Servers group.
    QVERIFY(model.canDropMimeData(dragged.get(), Qt::MoveAction, -1, -1, serversRow));
    // Row 5 is the entry PC-10, and an entry does not accept dropped rows.
    QVERIFY(!model.canDropMimeData(dragged.get(), Qt::MoveAction, -1, -1, model.index(5, 0)));
    model.dropMimeData(dragged.get(), Qt::MoveAction, -1, -1, serversRow);
    // Both entries now sit in Servers, so only PC-10 is left under "Other computers".
    QTRY_COMPARE(RowsOf(model), Rows({"T:Groups", "G:Servers", "T:Other computers", "E:PC-10"}));
    QCOMPARE(mail->Settings()->FParentGroupId, book.servers);

    // From inside the group, Mail goes back up through the up row.
    window.ChangeCurrentGroup(book.servers);
    window.SelectEntries({mail});
    dragged.reset(model.mimeData(window.IconView()->selectionModel()->selectedIndexes()));
    // Index (1, 0) is the up row while Servers is open.
    model.dropMimeData(dragged.get(), Qt::MoveAction, -1, -1, model.index(1, 0));
    QTRY_VERIFY(mail->Settings()->FParentGroupId.empty());

    // In the tree: "Servers" dropped onto its own child "Racks" stays where it is.
    qrv::gui::GroupTree* tree = window.Groups();
    auto dropOnTree = [&](QTreeWidgetItem* target, const qrv::gui::DraggedRows& rows) {
      std::unique_ptr<QMimeData> data(qrv::gui::EncodeDraggedRows(rows));
      // A null target stands for the empty space near the bottom-left of the tree's viewport,
      // below the items.
      const QPoint at = target != nullptr ? tree->visualItemRect(target).center()
                                          : QPoint(5, tree->viewport()->height() - 3);
      // What the system's drag sends: enter, move, drop.
      QDragEnterEvent enter(at, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
      // The events go to the viewport, which is the widget an item view takes drags on.
      QApplication::sendEvent(tree->viewport(), &enter);
      QDragMoveEvent move(at, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(tree->viewport(), &move);
      QDropEvent drop(at, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(tree->viewport(), &drop);
      QCoreApplication::processEvents();
    };
    tree->expandAll();
    // Moving Servers under its own child would make a cycle. The drop is refused, so Servers keeps
    // an empty parent ID.
    dropOnTree(tree->ItemOfGroup(book.racks), {{}, {book.servers}});
    QVERIFY(console.core->Book().GetGroupById(book.servers)->FParentGroupId.empty());
    dropOnTree(tree->ItemOfGroup(book.servers), {{}, {book.servers}});
    QVERIFY(console.core->Book().GetGroupById(book.servers)->FParentGroupId.empty());
    // "Racks" dropped onto empty space goes to the top level; an entry onto "Racks" joins it.
    dropOnTree(nullptr, {{}, {book.racks}});
    QTRY_VERIFY(console.core->Book().GetGroupById(book.racks)->FParentGroupId.empty());
    dropOnTree(tree->ItemOfGroup(book.racks), {{pc2->FConnectionID}, {}});
    QTRY_COMPARE(pc2->Settings()->FParentGroupId, book.racks);
    QCOMPARE(tree->topLevelItem(0)->childCount(), 2);
    // Saved: the file knows the moves.
    qrv::TQRVConnectionManager reread(console.folder.Path() / "connections_3.4.xml");
    // Three entries: Mail, PC-2 and PC-10. PC-2's new group must be in the file.
    QVERIFY(reread.LoadConnections().connectionCount == 3);
    QCOMPARE(reread.ConnectionByCaption("PC-2")->Settings()->FParentGroupId, book.racks);
  }

  void GroupCommandsAndTreeRename() {
    qrv::test::Console console;
    SmallBook book;
    QVERIFY(book.OpenShown(console));
    auto& window = *console.window;
    // Adding a group opens an inline editor on the suggested name "New group".
    ActionNamed(window, "actAddGroup")->trigger();
    auto* editor = window.CurrentView()->findChild<QLineEdit*>();
    QVERIFY(editor != nullptr);
    QCOMPARE(editor->text(), QStringLiteral("New group"));
    // Escape ends editing but the group stays: two groups from SmallBook plus the new one make 3.
    QTest::keyClick(editor, Qt::Key_Escape);
    QCOMPARE(console.core->Book().Groups().size(), std::size_t(3));
    // Renaming the node in the tree renames the group.
    QTreeWidgetItem* servers = window.Groups()->ItemOfGroup(book.servers);
    // Setting the tree item's text is enough to rename the group in the book.
    servers->setText(0, QStringLiteral("Data centre"));
    QCOMPARE(console.core->Book().GetGroupById(book.servers)->FCaption, std::string("Data centre"));
    // QTRY_VERIFY waits for the list to show the new caption, which may come on a later event.
    QTRY_VERIFY(RowsOf(window.Model()).contains(QStringLiteral("G:Data centre")));
  }

  void ImportAndMergeLoseNothing() {
    qrv::test::Console console;
    SmallBook book;
    book.Write(console);
    QVERIFY(console.Open());
    auto& window = *console.window;
    // A damaged file is refused with a message; the address book stays as it was.
    const std::filesystem::path damaged = console.folder.Path() / "damaged.xml";
    // The file stops inside the groups element, so it cannot be read as a whole address book.
    std::ofstream(damaged) << "<address_book version=\"4120\"><groups>";
    QString refusal;
    // The answer is registered before the import so the refusal's text can be captured and the box
    // closed.
    qrv::test::AnswerNextDialog<QMessageBox>([&](QMessageBox* box) {
      refusal = box->text();
      box->accept();
    });
    // The second argument false means replace. The refused import must leave the three entries as
    // they were.
    window.ImportAddressBook(QString::fromStdString(damaged.string()), false);
    QVERIFY(!refusal.isEmpty());
    QCOMPARE(console.core->Book().Connections().size(), std::size_t(3));
    // Merging the address book's own copy doubles every entry; importing it replaces them.
    const std::filesystem::path copy = console.folder.Path() / "copy.xml";
    std::filesystem::copy_file(console.folder.Path() / "connections_3.4.xml", copy);
    // true merges: the copy's three entries are added to the three present, making 6. Replacing
    // with the same copy at 922 brings it back to 3.
    window.ImportAddressBook(QString::fromStdString(copy.string()), true);
    QCOMPARE(console.core->Book().Connections().size(), std::size_t(6));
    QTRY_COMPARE(window.ListedEntries().size(), std::size_t(6));
    window.ImportAddressBook(QString::fromStdString(copy.string()), false);
    QCOMPARE(console.core->Book().Connections().size(), std::size_t(3));
    QTRY_COMPARE(window.ListedEntries().size(), std::size_t(3));
  }

  void AccountDialogOffersAndExtendsTheLists() {
    qrv::test::Console console;
    QVERIFY(console.Open());
    ConnectionPtr record = console.core->Book().NewConnection();
    record->Edit([&](ConnectionSettings& settings) {
      settings.Caption = "File server";
      // The lists are comma-separated, offering two users and one domain.
      settings.FLoginList = "alice,bob";
      settings.FDomainList = "OFFICE";
    });
    qrv::gui::TfmDomainLogon dialog(*console.guiLanguage, *record);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Log on to File server"));
    QCOMPARE(dialog.UserBox()->count(), 2);
    QCOMPARE(dialog.DomainBox()->itemText(0), QStringLiteral("OFFICE"));
    dialog.UserBox()->setEditText(QStringLiteral("bob"));
    dialog.DomainBox()->setEditText(QStringLiteral("LAB"));
    QTest::keyClicks(dialog.PasswordEdit(), QStringLiteral("pw"));
    const qrv::AccountAnswer answer = dialog.Answer();
    QCOMPARE(answer.user, std::string("bob"));
    QCOMPARE(answer.password, std::string("pw"));
    // The typed names come first next time, each once.
    QCOMPARE(answer.loginList, std::string("bob,alice"));
    QCOMPARE(answer.domainList, std::string("LAB,OFFICE"));
  }

  void NoThumbnailsWhenTheIntervalIsZero() {
    qrv::test::Console console;
    {
      qrv::OptionsStore options(console.folder.Path());
      QVERIFY(options.WriteOption(qrv::kOptAvatarUpdateInterval, qrv::OptionValue(0)));
    }
    QVERIFY(console.Open());
    QCOMPARE(console.window->Style(), qrv::gui::ListStyle::kThumbnails);
    // With interval 0 the window keeps the thumbnail style but runs no thumbnail timer.
    QVERIFY(!console.window->ThumbnailTimerActive());
  }

  void FollowsALanguageSwitch() {
    qrv::test::Console console;
    QVERIFY(console.Open());
    auto& window = *console.window;
    window.show();
    auto* fileMenu = window.findChild<QMenu*>(QStringLiteral("miFile"));
    QCOMPARE(fileMenu->title(), QStringLiteral("&File"));
    QCOMPARE(ActionNamed(window, "actLogon")->text(), QStringLiteral("&Log on"));
    // Full control starts disabled, with a "not available" tool tip, and that tip is translated
    // too.
    QCOMPARE(ActionNamed(window, "actFullControl")->toolTip(), QStringLiteral("Not available yet"));
    QVERIFY(!ActionNamed(window, "actFullControl")->isEnabled());

    // Each language is listed by its own name.
    qrv::test::AnswerNextDialog<qrv::gui::TfmLanguage>([](qrv::gui::TfmLanguage* dialog) {
      // The dialog lists German as "Deutsch", while the stored option value is "German", as
      // checked below.
      const auto found =
          dialog->Languages()->findItems(QStringLiteral("Deutsch"), Qt::MatchExactly);
      QCOMPARE(found.size(), 1);
      dialog->Languages()->setCurrentItem(found.first());
      dialog->accept();
    });
    ActionNamed(window, "actLanguage")->trigger();
    QCOMPARE(fileMenu->title(), QStringLiteral("&Datei"));
    QCOMPARE(ActionNamed(window, "actLogon")->text(), QStringLiteral("&Anmelden"));
    QCOMPARE(ActionNamed(window, "actFullControl")->toolTip(),
             QStringLiteral("Noch nicht verfügbar"));
    QCOMPARE(window.statusBar()->currentMessage(), QStringLiteral("Bereit"));
    QCOMPARE(console.core->Options().ReadText(qrv::kOptLanguage), std::string("German"));
    // When any language errors were recorded, QVERIFY2 prints them one per line.
    QVERIFY2(console.languageErrors.isEmpty(),
             qPrintable(console.languageErrors.join(QLatin1Char('\n'))));
  }

  void ModePanelFollowsOption66() {
    qrv::test::Console console;
    QVERIFY(console.Open());
    auto& window = *console.window;
    // The defaults show eleven buttons: 4, 7 and 13 are hidden.
    QVERIFY(window.Modes()->findChild<QAbstractButton*>(QStringLiteral("btnMode1")) != nullptr);
    QVERIFY(window.Modes()->findChild<QAbstractButton*>(QStringLiteral("btnMode4")) == nullptr);
    // Option 66 holds action codes: each pair is read as the mode of its code.
    std::map<int, bool> buttons;
    // Trace: "4=1" shows 4, "1=0" hides 1, and "bad" has no '=' and is skipped. Code 99 appears
    // nowhere in the result, and "2=x" leaves code 2 at true. Codes 7 and 13 stay hidden from the
    // defaults.
    for (const auto& [mode, visible] : qrv::gui::ParseModeButtons("4=1,1=0,bad,99=1,2=x"))
      buttons[qrv::ToActionCode(mode)] = visible;
    QCOMPARE(buttons, (std::map<int, bool>{{1, false},
                                           {2, true},
                                           {3, true},
                                           {4, true},
                                           {5, true},
                                           {6, true},
                                           {7, false},
                                           {8, true},
                                           {9, true},
                                           {10, true},
                                           {11, true},
                                           {12, true},
                                           {13, false}}));
    // A mode that gets its window becomes available, and Connect starts it on a logged-on
    // entry.
    std::vector<std::string> started;
    // Registering a handler makes the mode available. It records the caption of each entry it is
    // started on.
    window.RegisterMode(qrv::Mode::kFileTransfer, [&](const ConnectionPtr& record) {
      started.push_back(record->Settings()->Caption);
    });
    QVERIFY(ActionNamed(window, "actFileTransfer")->isEnabled());
    ConnectionPtr record = console.core->Book().NewConnection();
    record->Edit([&](ConnectionSettings& settings) {
      settings.Caption = "Desk";
      settings.PeerHost = "127.0.0.1";
    });
    record->Connected = true;
    record->LogedIn = true;
    // The entry is marked logged on before it is added, so Connect can start the mode on it.
    console.core->Book().AddConnection(record);
    QTRY_COMPARE(window.ListedEntries().size(), std::size_t(1));
    window.SelectEntries({record});
    window.Modes()->SelectMode(qrv::Mode::kFileTransfer);
    ActionNamed(window, "actConnect")->trigger();
    // Connect called the handler once, for Desk.
    QCOMPARE(started, std::vector<std::string>({"Desk"}));
    record->Connected = false;
    record->LogedIn = false;
  }

  void AModeThatFailsToStartIsShown() {
    qrv::test::Console console;
    QVERIFY(console.Open());
    auto& window = *console.window;
    // The handler throws so the test can see how a failing start is reported.
    window.RegisterMode(qrv::Mode::kFileTransfer, [](const ConnectionPtr&) {
      throw std::runtime_error("the transfer window cannot open");
    });
    ConnectionPtr record = console.core->Book().NewConnection();
    window.StartAction(record, qrv::Mode::kFileTransfer);
    // The exception does not escape StartAction(). A report window appears as a child of the main
    // window.
    auto* report = window.findChild<qrv::gui::TfmErrorReport*>();
    QVERIFY(report != nullptr);
    QVERIFY(report->isVisible());
    QVERIFY2(report->Text().contains(QStringLiteral("the transfer window cannot open")),
             qPrintable(report->Text()));
    QVERIFY2(
        report->Text().contains(
            QStringLiteral("starting mode %1").arg(qrv::ToActionCode(qrv::Mode::kFileTransfer))),
        qPrintable(report->Text()));
    report->close();
  }

  // A save that fails says why and offers Retry; at closing Retry, "Close without saving" or
  // Cancel. The file's place is taken by a folder, so every save fails (also for root).
  void AFailedSaveIsShownAndRetriedAtWorkAndAtClosing() {
    qrv::test::Console console;
    QVERIFY(console.Open());
    auto& window = *console.window;
    window.show();
    const std::filesystem::path book = console.folder.Path() / "connections_3.4.xml";
    std::filesystem::remove(book);
    // A folder with the book's name blocks every save until it is removed.
    std::filesystem::create_directory(book);

    QStringList asked;
    qrv::test::AnswerNextDialog<QMessageBox>([&](QMessageBox* first) {
      asked << first->text();
      // The second attempt fails too; then the way is cleared and the third one saves.
      qrv::test::AnswerNextDialog<QMessageBox>([&](QMessageBox* second) {
        asked << second->text();
        // Removing the folder before the second Retry lets the third attempt save.
        std::filesystem::remove(book);
        second->button(QMessageBox::Retry)->click();
      });
      first->button(QMessageBox::Retry)->click();
    });
    qrv::test::AnswerNextDialog<qrv::gui::TfmConnectionOptions>(
        [](qrv::gui::TfmConnectionOptions* dialog) {
          // Only the host is typed; the caption is filled from it, so OK is accepted.
          QTest::keyClicks(dialog->findChild<QLineEdit*>(QStringLiteral("edHost")),
                           QStringLiteral("127.0.0.7"));
          dialog->findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
        });
    ActionNamed(window, "actAdd")->trigger();
    // Exactly two failure messages: the third attempt saved without asking.
    QCOMPARE(asked.size(), 2);
    QVERIFY2(asked[0].startsWith(QStringLiteral("The address book could not be saved:")),
             qPrintable(asked[0]));
    qrv::TQRVConnectionManager reread(book);
    QCOMPARE(reread.LoadConnections().connectionCount, std::size_t(1));

    // At closing: Cancel keeps the console open; "Close without saving" closes it.
    std::filesystem::remove(book);
    // The folder is put back so the save at closing fails.
    std::filesystem::create_directory(book);
    qrv::test::AnswerNextDialog<QMessageBox>(
        [](QMessageBox* box) { box->button(QMessageBox::Cancel)->click(); });
    window.close();
    QVERIFY(window.isVisible());
    qrv::test::AnswerNextDialog<QMessageBox>([](QMessageBox* box) {
      // The "Close without saving" button is found by its object name, since it is not a standard
      // button.
      box->findChild<QPushButton*>(QStringLiteral("btnCloseWithoutSaving"))->click();
    });
    window.close();
    QVERIFY(!window.isVisible());
  }
};

// QTEST_MAIN builds the application object the widgets need and runs every private slot as a test.
QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
