// Pictures of the console window, written into the build tree for a person to look at (they
// are not compared with anything): after the synthetic interpreter's hostile output, and with
// its File menu open. Not a test: `make screenshots` runs it once at the normal scale and once
// with QT_SCALE_FACTOR=2.
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QTest>

#include "console_fixture.h"
#include "gui/tools/telnet_text_box.h"
#include "gui/tools/telnet_window.h"
#include "screenshot_folder.h"
#include "server_peer.h"

class TelnetWindowScreenshots : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void AfterHostileOutputAndWithTheFileMenu() {
    const QString folder = qrv::test::ScreenshotFolder();
    const QString scale = qrv::test::ScreenshotScale();
    const auto save = [&](const QPixmap& picture, const char* name) {
      const QString path =
          folder + QStringLiteral("/telnet-%1-%2.png").arg(QString::fromLatin1(name), scale);
      QVERIFY2(picture.save(path), qPrintable(path));
    };

    qrv::test::ServerPeer server({"--password", "pw"});
    QVERIFY(server.Port() != 0);
    qrv::test::Console console;
    qrv::test::WriteAddressBook(console.folder.Path(), [&](qrv::TQRVConnectionManager& book) {
      book.AddConnection(qrv::test::MakeEntry(book, "Build host", "127.0.0.1", server.Port()));
    });
    QVERIFY(console.Open());
    const qrv::ConnectionPtr entry = console.core->Book().ConnectionByCaption("Build host");
    entry->TryLogin(qrv::LogonRequest().NeedLogon(true).Password("pw").UseCustomPassword(true));
    QVERIFY(QTest::qWaitFor([&] { return entry->LogedIn && !entry->FLoggin; }, 30000));

    QPointer<qrv::gui::TfmTelnet> window =
        qrv::gui::TfmTelnet::Open(entry, console.window->Features());
    window->resize(760, 460);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    qrv::gui::TelnetTextBox* box = window->TextBox();
    QVERIFY(QTest::qWaitFor([&] { return box->toPlainText().endsWith(QStringLiteral("C:\\>")); },
                            30000));
    box->setFocus();
    QTest::keyClicks(box, QStringLiteral("echo Hello from the console"));
    QTest::keyClick(box, Qt::Key_Return);
    QTest::keyClicks(box, QStringLiteral("hostile"));
    QTest::keyClick(box, Qt::Key_Return);
    QVERIFY(QTest::qWaitFor([&] { return box->toPlainText().endsWith(QStringLiteral("|\nC:\\>")); },
                            30000));
    QTest::keyClicks(box, QStringLiteral("dir"));
    save(window->grab(), "hostile");

    // The File menu as a click on the menu bar opens it, drawn over the window.
    QMenuBar* bar = window->MenuBar();
    QTest::mouseClick(bar, Qt::LeftButton, {},
                      bar->actionGeometry(window->FileMenu()->menuAction()).center());
    QVERIFY(QTest::qWaitForWindowExposed(window->FileMenu()));
    QPixmap picture = window->grab();
    {
      QPainter painter(&picture);
      painter.drawPixmap(window->mapFromGlobal(window->FileMenu()->pos()),
                         window->FileMenu()->grab());
    }
    save(picture, "file-menu");
    window->FileMenu()->hide();
    window->close();
    QTRY_VERIFY(window.isNull());
  }
};

QTEST_MAIN(TelnetWindowScreenshots)
#include "telnet_window_screenshots.moc"
