// Pictures of the callback listener's request window and of its two tray icons, written into
// the build tree for a person to look at (they are not compared with anything). Not a test:
// `make screenshots` runs it once at the normal scale and once with QT_SCALE_FACTOR=2.
#include <QDir>
#include <QTest>

#include "core/discovery/callback_requests.h"
#include "gui/discovery/callback_notify_window.h"
#include "gui/discovery/callback_tray.h"
#include "screenshot_folder.h"
#include "shell_fixture.h"

class CallbackScreenshots : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void TheRequestWindowAndTheIcons() {
    const QString folder = qrv::test::ScreenshotFolder();
    const QString scale = qrv::test::ScreenshotScale();

    qrv::test::ShellFixture shell;
    QVERIFY(shell.started);
    qrv::CallbackRequestQueue queue;
    for (const bool matched : {true, false}) {
      auto request = std::make_shared<qrv::CallbackRequest>(
          qrv::CallbackAnnouncement{"127.0.0.7", "{S}", {"PC-LAB-07", "Floor 2, room 214"}},
          matched);
      QVERIFY(queue.Add(request));
      qrv::gui::TfmCallbackNotify window(*shell.guiLanguage, queue, request);
      window.show();
      QTest::qWait(50);
      const QString path =
          folder + QStringLiteral("/callback-request-%1-%2.png")
                       .arg(matched ? QStringLiteral("known") : QStringLiteral("unknown"), scale);
      QVERIFY2(window.grab().save(path), qPrintable(path));
    }

    int frame = 0;
    for (const QIcon& icon : qrv::gui::CallbackTray::RequestFrames()) {
      const QString path =
          folder + QStringLiteral("/callback-tray-request-%1-%2.png").arg(frame++).arg(scale);
      QVERIFY2(icon.pixmap(32).save(path), qPrintable(path));
    }
    const QString path = folder + QStringLiteral("/callback-tray-accepted-%1.png").arg(scale);
    QVERIFY2(qrv::gui::CallbackTray::AcceptedPicture().pixmap(32).save(path), qPrintable(path));
  }
};

QTEST_MAIN(CallbackScreenshots)
#include "callback_screenshots.moc"
