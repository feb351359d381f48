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

    // Searching: a peer on 127.0.0.1 and 127.0.0.7 holds every probe, the other addresses
    // refuse at once; four probes at a time.
    qrv::test::ServerPeer stalling({"--listen", "127.0.0.7:0", "--fault", "accept:stall:60000"});
    QVERIFY(stalling.Port() != 0);
    qrv::test::Console console;
    QVERIFY(console.Open());
    qrv::OptionsStore& options = console.core->Options();
    QVERIFY(options.WriteOption(qrv::kOptPort, qrv::OptionValue(stalling.Port())));
    QVERIFY(options.WriteOption(qrv::kOptSearchThreadCount, qrv::OptionValue(4)));
    QVERIFY(options.WriteOption(
        qrv::kOptSearchIPRanges,
        "\"Lab, floor 2=127.0.0.1,127.0.0.12\",\"Office=127.0.1.1,127.0.1.40\""));
    auto* window = new qrv::gui::TfmFindServers(console.window->Features());
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    window->RangeTree()->setCurrentItem(window->RangeTree()->topLevelItem(0));
    auto* find = window->findChild<QPushButton*>(QStringLiteral("btnFind"));
    QTest::mouseClick(find, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(window->Servers().Rows().size() >= 20, 60000);
    QTest::qWait(300);
    save(*window, "find-servers-searching");
    QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("btnStop")), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!window->Searching(), 60000);

    // With results: servers on 127.0.0.1, .3 and .9.
    qrv::test::ServerPeer servers({"--listen", "127.0.0.3:0", "--listen", "127.0.0.9:0"});
    QVERIFY(servers.Port() != 0);
    QVERIFY(options.WriteOption(qrv::kOptPort, qrv::OptionValue(servers.Port())));
    QTest::mouseClick(find, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!window->Searching(), 60000);
    window->ServerList()->scrollTo(window->Servers().index(0, 0));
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
