// Pictures of the file manager window in two folders (this computer's and the remote one)
// and of its new-folder dialog, written into the build tree for a person to look at (they
// are not compared with anything). Not a test: `make screenshots` runs it once at the normal
// scale and once with QT_SCALE_FACTOR=2.
#include <QTest>

#include "ftp_console.h"
#include "gui/lang/gui_language.h"
#include "screenshot_folder.h"

class FtpWindowScreenshots : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void TheWindowAndItsDialog() {
    namespace fs = std::filesystem;
    const QString folder = qrv::test::ScreenshotFolder();
    const QString scale = qrv::test::ScreenshotScale();
    const auto save = [&](QWidget* widget, const char* name) {
      const QString path =
          folder + QStringLiteral("/ftp-window-%1-%2.png").arg(QString::fromLatin1(name), scale);
      QVERIFY2(widget->grab().save(path), qPrintable(path));
    };

    qrv::test::FtpConsole ftp;
    QVERIFY(ftp.ready);
    fs::create_directories(ftp.local() / "Invoices");
    fs::create_directories(ftp.local() / "photos");
    qrv::testing::WriteFileBytes(ftp.local() / "notes.txt", "Meeting at ten.");
    qrv::testing::WriteFileBytes(ftp.local() / "budget.csv", std::string(48 * 1024, ','));
    fs::create_directories(ftp.served() / "Projects" / "Website");
    fs::create_directories(ftp.served() / "Projects" / "Archive");
    qrv::testing::WriteFileBytes(ftp.served() / "Projects" / "plan.pdf",
                                 std::string(2'500'000, 'p'));
    qrv::testing::WriteFileBytes(ftp.served() / "Projects" / "readme.md", "# Projects");
    qrv::testing::WriteFileBytes(ftp.served() / "Projects" / "setup.exe",
                                 std::string(700'000, 'x'));
    QVERIFY(ftp.LogOn());
    qrv::gui::TfmFTP* window = ftp.Open();
    QVERIFY(window != nullptr);
    window->resize(900, 480);
    qrv::test::EnterPath(window->LocalPane(), QString::fromStdString(ftp.LocalFolder()));
    qrv::test::EnterPath(window->RemotePane(), QStringLiteral("C:\\Projects"));
    QVERIFY(qrv::test::WaitListed(window->RemotePane(), "C:\\Projects\\"));
    QVERIFY(QTest::qWaitForWindowExposed(window));
    save(window, "folders");

    qrv::test::EnterPath(window->RemotePane(), ftp.console.guiLanguage->Text("ftp_main_computer"));
    QVERIFY(qrv::test::WaitListed(window->RemotePane(), ""));
    save(window, "drives");

    qrv::gui::TfmFTPNewFolder dialog(window);
    ftp.console.guiLanguage->Apply(&dialog);
    dialog.NameEdit()->setText(QStringLiteral("Reports 2026"));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    save(&dialog, "new-folder");
  }
};

QTEST_MAIN(FtpWindowScreenshots)
#include "ftp_window_screenshots.moc"
