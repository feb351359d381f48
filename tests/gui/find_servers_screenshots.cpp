// Pictures of the "Search servers" window while it searches and with its results, and of the
// range dialog, written into the build tree for a person to look at (not compared with
// anything). `make screenshots` runs it at the normal scale and with QT_SCALE_FACTOR=2.
#include <QTest>

#include "console_fixture.h"
#include "core/addressbook/option_table.h"
#include "gui/discovery/add_ip_range_dialog.h"
#include "gui/discovery/find_servers_window.h"
#include "screenshot_folder.h"
#include "server_peer.h"

class FindServersScreenshots : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void TheWindowAndTheRangeDialog() {
    const QString folder = qrv::test::ScreenshotFolder();
    const QString scale = qrv::test::ScreenshotScale();
    auto save = [&](QWidget& widget, const char* name) {
      const QString path = folder + QStringLiteral("/%1-%2.png").arg(QLatin1String(name), scale);
      QVERIFY2(widget.grab().save(path), qPrintable(path));
    };

    // A server on 127.0.0.1, .3 and .9; .12 stalls every probe, so the search stays open.
    qrv::test::ServerPeer servers({"--listen", "127.0.0.3:0", "--listen", "127.0.0.9:0"});
    QVERIFY(servers.Port() != 0);
    qrv::test::Console console;
    QVERIFY(console.Open());
    QVERIFY(console.core->Options().WriteOption(qrv::kOptPort, qrv::OptionValue(servers.Port())));
    QVERIFY(console.core->Options().WriteOption(
        qrv::kOptSearchIPRanges,
        "\"Lab, floor 2=127.0.0.1,127.0.0.12\",\"Office=127.0.1.1,127.0.1.40\""));
    auto* window = new qrv::gui::TfmFindServers(console.window->Features());
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    window->RangeTree()->setCurrentItem(window->RangeTree()->topLevelItem(0));

    // Searching: the Office range's addresses do not answer the console's ping quickly in a
    // real network; here the status panel is shown at the moment the search starts.
    QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("btnFind")), Qt::LeftButton);
    QVERIFY(window->Searching());
    QTest::qWait(30);
    save(*window, "find-servers-searching");
    QTRY_VERIFY_WITH_TIMEOUT(!window->Searching(), 60000);
    save(*window, "find-servers-results");

    qrv::gui::TfmAddIpRange dialog(*console.guiLanguage,
                                   {"Lab, floor 2", "127.0.0.1", "127.0.0.12"}, window);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    save(dialog, "add-ip-range");
    dialog.close();
    window->close();
  }
};

QTEST_MAIN(FindServersScreenshots)
#include "find_servers_screenshots.moc"
