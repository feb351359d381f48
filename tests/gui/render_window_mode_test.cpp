// The main window's full-control and view-only actions against quorvane-server on loopback:
// the entry logs on through the password dialog and its remote screen window opens on the
// server's desktop; the actions again bring the same window to the front in the mode asked,
// also from the tray. A screen session that breaks off or cannot start is reported, and the
// status check after it shows in the list whether the server and the logon are still there.
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include "console_fixture.h"
#include "core/addressbook/entry_status.h"
#include "core/screen/render.h"
#include "core/screen/render_thread.h"
#include "gui/app/logon_dialogs.h"
#include "gui/screen/render_modes.h"
#include "gui/screen/render_panel.h"
#include "gui/screen/render_window.h"
#include "gui/shell/main_window_shell.h"
#include "gui/shell/tray_controller.h"
#include "server_peer.h"

using qrv::ConnectionPtr;
using qrv::gui::TfmRender;

namespace {

constexpr int kPatienceMs = 30000;

// The remote screen window's error message, once it is shown.
QMessageBox* RenderErrorBox() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    auto* box = qobject_cast<QMessageBox*>(widget);
    if (box != nullptr && box->isVisible() && box->objectName() == QStringLiteral("dlgRenderError"))
      return box;
  }
  return nullptr;
}

int ListGroupOf(qrv::gui::TfmMain& window, const ConnectionPtr& record) {
  const int row = window.Model().RowOf(*record);
  return row < 0 ? -1 : window.Model().RowAt(row).listGroup;
}

}  // namespace

class RenderWindowModeTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void FullControlOpensOneWindowPerEntry() {
    qrv::test::ServerPeer server({"--password", "s3cret", "--screen", "800x500"});
    QVERIFY(server.Port() != 0);
    qrv::test::Console console;
    qrv::test::WriteAddressBook(console.folder.Path(), [&](qrv::TQRVConnectionManager& book) {
      book.AddConnection(qrv::test::MakeEntry(book, "Synthetic", "127.0.0.1", server.Port()));
    });
    QVERIFY(console.Open());
    auto modes = std::make_unique<qrv::gui::RenderModes>(*console.window);
    auto& main = *console.window;
    main.show();
    QVERIFY(main.IsModeAvailable(qrv::Mode::kFullControl));
    const ConnectionPtr entry = main.ListedEntries().at(0);

    // Not logged on: the logon comes first, then the window.
    qrv::test::AnswerNextDialog<qrv::gui::TfmPassword>([](qrv::gui::TfmPassword* dialog) {
      QTest::keyClicks(dialog->PasswordEdit(), QStringLiteral("s3cret"));
      dialog->findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
    });
    main.StartRemoteControl(qrv::Mode::kFullControl, entry);
    QTRY_VERIFY_WITH_TIMEOUT(TfmRender::Find(main.Windows(), entry.get()) != nullptr, kPatienceMs);
    QPointer<TfmRender> window = TfmRender::Find(main.Windows(), entry.get());
    QTRY_VERIFY_WITH_TIMEOUT(window->Thread()->BlocksApplied() > 2, kPatienceMs);
    {
      std::scoped_lock lock(window->Render().FRenderLocker);
      QCOMPARE(window->Render().FbmpMem.Width(), 800);
      QCOMPARE(window->Render().FbmpMem.Height(), 500);
    }
    QVERIFY(entry->FullControl);
    QTRY_VERIFY_WITH_TIMEOUT(window->Panel()->FramesPainted() > 0, kPatienceMs);

    // Logged on now: view only brings the same window up, without input.
    main.StartRemoteControl(qrv::Mode::kViewOnly, entry);
    QCOMPARE(TfmRender::Find(main.Windows(), entry.get()), window.data());
    QVERIFY(!entry->FullControl);
    QVERIFY(!window->findChild<QAction*>(QStringLiteral("actFullControl"))->isChecked());

    // With the console in the tray, the minimised window waits in the main window's tray
    // menu; the mode asked again brings it back from there.
    qrv::gui::TrayController& tray = main.Shell()->Tray();
    tray.trayAvailable = [] { return true; };
    tray.SetVisible(true);
    window->showMinimized();
    QTRY_VERIFY(window->isHidden());
    QCOMPARE(tray.Windows(), std::vector<QWidget*>({window.data()}));
    main.StartRemoteControl(qrv::Mode::kViewOnly, entry);
    QVERIFY(window->isVisible());
    QVERIFY(!window->isMinimized());

    // The modes menu offers what the main window has windows for.
    QAction* fileTransfer =
        window->ModesMenu()->findChild<QAction*>(QStringLiteral("miModeFileTransfer"));
    QVERIFY(fileTransfer != nullptr);
    QCOMPARE(fileTransfer->isEnabled(), main.IsModeAvailable(qrv::Mode::kFileTransfer));

    // The console ending closes the window, its session first.
    modes.reset();
    QVERIFY(window.isNull());
    QVERIFY(TfmRender::Find(main.Windows(), entry.get()) == nullptr);
  }

  // The server cuts every screen session after a few frames but keeps the logon: after the
  // warning the window closes and the status check leaves the entry logged on. Once the
  // server is gone, the next window cannot connect, and the check finds the entry offline.
  void ALostSessionIsReportedAndTheEntryChecked() {
    qrv::test::ServerPeer server(
        {"--password", "s3cret", "--screen", "640x400", "--fault", "screen:cut:3"});
    QVERIFY(server.Port() != 0);
    qrv::test::Console console;
    qrv::test::WriteAddressBook(console.folder.Path(), [&](qrv::TQRVConnectionManager& book) {
      book.AddConnection(qrv::test::MakeEntry(book, "Flaky", "127.0.0.1", server.Port()));
    });
    QVERIFY(console.Open());
    auto modes = std::make_unique<qrv::gui::RenderModes>(*console.window);
    auto& main = *console.window;
    main.show();
    const ConnectionPtr entry = main.ListedEntries().at(0);
    QVERIFY(entry->TryLogin(
        qrv::LogonRequest().NeedLogon(true).Password("s3cret").UseCustomPassword(true)));
    QTRY_VERIFY_WITH_TIMEOUT(entry->LogedIn && !entry->FLoggin, kPatienceMs);

    main.StartRemoteControl(qrv::Mode::kFullControl, entry);
    QPointer<TfmRender> window = TfmRender::Find(main.Windows(), entry.get());
    QVERIFY(window != nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(RenderErrorBox() != nullptr, kPatienceMs);
    QCOMPARE(RenderErrorBox()->text(),
             QStringLiteral("The connection to the server was interrupted."));
    RenderErrorBox()->button(QMessageBox::Ok)->click();
    QVERIFY(entry->FLoggin);  // the status check is under way
    QTRY_VERIFY_WITH_TIMEOUT(window.isNull(), kPatienceMs);
    QTRY_VERIFY_WITH_TIMEOUT(!entry->FLoggin, kPatienceMs);
    QVERIFY(entry->Connected && entry->LogedIn);
    QCOMPARE(ListGroupOf(main, entry), qrv::kListGroupLoggedOn);

    server.Stop();
    main.StartRemoteControl(qrv::Mode::kFullControl, entry);
    window = TfmRender::Find(main.Windows(), entry.get());
    QVERIFY(window != nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(RenderErrorBox() != nullptr, kPatienceMs);
    QCOMPARE(RenderErrorBox()->text(), QStringLiteral("Unable to connect to the server."));
    RenderErrorBox()->button(QMessageBox::Ok)->click();
    QTRY_VERIFY_WITH_TIMEOUT(window.isNull() && !entry->FLoggin, kPatienceMs);
    QVERIFY(!entry->Connected && !entry->LogedIn);
    QCOMPARE(ListGroupOf(main, entry), qrv::kListGroupOthers);
    // No logon was asked for: nothing opened.
    QVERIFY(QApplication::activeModalWidget() == nullptr);
  }
};

QTEST_MAIN(RenderWindowModeTest)
#include "render_window_mode_test.moc"
