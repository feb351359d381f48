// The main window opens and closes cleanly, takes its texts from the language file and
// follows a language switch.
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>

#include "app/main_window.h"
#include "lang/gui_language.h"
#include "lang/language.h"

namespace {

// The repository's own lang/ folder, as the build copies it next to the programs.
const std::filesystem::path kProgramFolder = QUORVANE_SOURCE_DIR;

}  // namespace

class MainWindowTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void OpensAndClosesCleanly() {
    qrv::Language language(kProgramFolder);
    QVERIFY(language.Start("English", 0));
    qrv::gui::GuiLanguage guiLanguage(language);
    qrv::gui::TfmMain window(guiLanguage);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.windowTitle(), QStringLiteral("Quorvane"));
    QVERIFY(window.close());
    QVERIFY(!window.isVisible());
  }

  void FollowsALanguageSwitch() {
    qrv::Language language(kProgramFolder);
    QVERIFY(language.Start("English", 0));
    QStringList errors;
    qrv::gui::GuiLanguage guiLanguage(
        language, [&](const QString&, const QString& text) { errors.append(text); });
    qrv::gui::TfmMain window(guiLanguage);
    auto* fileMenu = window.findChild<QMenu*>(QStringLiteral("miFile"));
    auto* exitAction = window.findChild<QAction*>(QStringLiteral("miExit"));
    QVERIFY(fileMenu != nullptr && exitAction != nullptr);
    QCOMPARE(fileMenu->title(), QStringLiteral("&File"));
    QCOMPARE(exitAction->text(), QStringLiteral("E&xit"));
    QCOMPARE(window.statusBar()->currentMessage(), QStringLiteral("Ready"));

    QVERIFY(guiLanguage.Switch("German"));
    QCOMPARE(fileMenu->title(), QStringLiteral("&Datei"));
    QCOMPARE(exitAction->text(), QStringLiteral("&Beenden"));
    QCOMPARE(window.statusBar()->currentMessage(), QStringLiteral("Bereit"));
    QCOMPARE(window.windowTitle(), QStringLiteral("Quorvane"));
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join(QLatin1Char('\n'))));
  }
};

QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
