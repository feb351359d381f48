// Pictures of the file manager's hot-list menu and its two bookmark dialogs, written into the
// build tree for a person to look at (they are not compared with anything). Not a test:
// `make screenshots` runs it once at the normal scale and once with QT_SCALE_FACTOR=2.
#include <QMenu>
#include <QTest>

#include "core/addressbook/connection_lookup.h"
#include "core/addressbook/option_table.h"
#include "core/platform/ansi_code_page.h"
#include "gui/app/feature_context.h"
#include "gui/app/feature_windows.h"
#include "gui/app/qt_main_thread.h"
#include "gui/filetransfer/ftp_hotlist.h"
#include "screenshot_folder.h"
#include "shell_fixture.h"

class FtpHotListScreenshots : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // Writes three pictures: the hot-list menu, the create dialog and the manage dialog, each named
  // with the scale.
  void TheMenuAndTheDialogs() {
    const QString folder = qrv::test::ScreenshotFolder();
    const QString scale = qrv::test::ScreenshotScale();
    const auto save = [&](QWidget* widget, const char* name) {
      const QString path =
          folder + QStringLiteral("/ftp-hotlist-%1-%2.png").arg(QString::fromLatin1(name), scale);
      QVERIFY2(widget->grab().save(path), qPrintable(path));
    };

    qrv::test::ShellFixture shell;
    QVERIFY(shell.started);
    // Three bookmarks, one unquoted and two quoted, with Unix and Windows paths.
    const std::string stored =
        "Projects=/home/Ann/Projects/,\"Web root=/var/www/html/\","
        "\"Shared=C:\\Users\\Public\\Documents\\\"";
    QVERIFY(shell.options->WriteOption(qrv::kOptFtpBookmarks, qrv::OptionValue(stored)));
    qrv::gui::QtMainThread mainThread;
    qrv::NoConnections lookup;
    qrv::platform::AnsiCodePage codePage;
    qrv::gui::FeatureWindows windows;
    // The context ties the main-thread helper, an empty connection lookup, the code page, the
    // language, the window list and the options with the stored bookmarks.
    qrv::gui::FeatureContext context{mainThread, qrv::RouteEnvironment{lookup, codePage},
                                     *shell.guiLanguage, windows, shell.options.get()};
    QWidget window;
    window.resize(480, 320);
    window.show();
    {
      qrv::gui::FtpHotList hotList(context, &window);
      // The current path matches the "Web root" bookmark, so the menu shows the remove item rather
      // than the add item; no callback is given for a chosen bookmark.
      hotList.Popup(window.mapToGlobal(QPoint(20, 20)), "/var/www/html", {});
      QVERIFY(QTest::qWaitForWindowExposed(hotList.Menu()));
      save(hotList.Menu(), "menu");
      // Hidden so the menu does not cover the dialogs that are grabbed next.
      hotList.Menu()->hide();

      qrv::gui::TfmFtpCreateBookmark create(*shell.guiLanguage,
                                            QStringLiteral("/home/Ann/Reports/2026/"));
      create.show();
      QVERIFY(QTest::qWaitForWindowExposed(&create));
      save(&create, "create");

      // The manage dialog is filled from the option as parsed, so its grid shows the three
      // bookmarks.
      qrv::gui::TfmFtpManageBookmarks manage(*shell.guiLanguage,
                                             qrv::ReadFtpBookmarks(shell.options.get()));
      manage.show();
      QVERIFY(QTest::qWaitForWindowExposed(&manage));
      save(&manage, "manage");
    }
    mainThread.ShutDown();
  }
};

QTEST_MAIN(FtpHotListScreenshots)
#include "ftp_hotlist_screenshots.moc"
