// The main window opens and closes cleanly.
#include <QSignalSpy>
#include <QTest>

#include "app/main_window.h"

class MainWindowTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void OpensAndClosesCleanly() {
    qrv::gui::TfmMain window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.windowTitle(), QStringLiteral("Quorvane"));
    QVERIFY(window.close());
    QVERIFY(!window.isVisible());
  }
};

QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
