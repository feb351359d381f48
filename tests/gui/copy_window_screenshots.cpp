// Pictures of the copy window, written into the build tree for a person to look at (they are
// not compared with anything): a download held in the middle of its file, and the finished
// window with its log and "Close". Not a test: `make screenshots` runs it once at the normal
// scale and once with QT_SCALE_FACTOR=2.
#include <QTest>

#include "copy_window_fixture.h"
#include "screenshot_folder.h"

class CopyWindowScreenshots : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void RunningAndFinished() {
    const QString folder = qrv::test::ScreenshotFolder();
    const QString scale = qrv::test::ScreenshotScale();
    qrv::test::CopyWindowPeer peer;
    QVERIFY(peer.language_started);
    // The finished window stays open with its log.
    QVERIFY(peer.options->WriteOption(qrv::kOptFTPCloseAfterOperation, qrv::OptionValue(false)));

    QPointer<qrv::gui::TfmFTPCopyFile> window =
        peer.OpenStalledDownload(qrv::CopyAction::kDownload);
    QVERIFY(window != nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(window->FileBar()->value() > 0,
                             qrv::test::CopyWindowPeer::kPatienceMs);
    const QString running = folder + QStringLiteral("/copy-window-running-%1.png").arg(scale);
    QVERIFY2(window->grab().save(running), qPrintable(running));

    peer.relay->Open();
    QTRY_VERIFY_WITH_TIMEOUT(window->Finished(), qrv::test::CopyWindowPeer::kPatienceMs);
    QTest::qWait(50);
    const QString finished = folder + QStringLiteral("/copy-window-finished-%1.png").arg(scale);
    QVERIFY2(window->grab().save(finished), qPrintable(finished));
    window->close();
    QTRY_VERIFY(window == nullptr);
  }
};

QTEST_MAIN(CopyWindowScreenshots)
#include "copy_window_screenshots.moc"
