// The options dialog: what it shows and stores, and the hot keys it refuses.
#include <QMessageBox>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

#include "console_fixture.h"
#include "gui/discovery/callback_options_page.h"
#include "gui/options/hotkey_check.h"
#include "gui/options/options_dialog.h"
#include "gui/options/options_page.h"
#include "shell_fixture.h"

using qrv::OptionsStore;
using qrv::gui::TfmOptions;

namespace {

// A page of a feature, as the callback listener adds one.
class CountingPage : public qrv::gui::OptionsPage {
 public:
  using OptionsPage::OptionsPage;
  // Counts each call, so the test can check that AddPage loads the page exactly once, from the
  // dialog's store.
  void Load(const OptionsStore&) override { ++loads; }
  // Returns the flag the test sets; false stands for a page whose input is bad and should keep the
  // dialog from closing.
  bool Validate() override { return valid; }
  // Counts each call and writes port 6000, so the test can see this page's value reach the shared
  // store.
  bool Store(OptionsStore& options) override {
    ++stores;
    options.WriteOption(qrv::kOptCallbackPort, qrv::OptionValue(6000));
    return true;
  }
  // Public counters and switch that the tests read and set directly.
  int loads = 0;
  int stores = 0;
  bool valid = true;
};

}  // namespace

// Qt Test runs each private slot as a test; a slot ending in _data supplies the rows for the slot
// of the same name.
class OptionsDialogTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // Each row lists key strings for the hot-key slots in order; first and second are the indexes of
  // the clashing pair, or -1 when none should be found.
  void DuplicateHotkeysFound_data() {
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("second");
    QTest::newRow("defaults differ")
        << QStringList{QStringLiteral("Ctrl+Alt+F12"), QStringLiteral("F12"),
                       QStringLiteral("Ctrl+F12"), QStringLiteral("Alt+Pause"),
                       QStringLiteral("Ctrl+Alt+Home")}
        << -1 << -1;
    // Index 4 is the last key listed, so a clash there must be found too: 3 and 4 share
    // Ctrl+Alt+Home.
    QTest::newRow("the window menu's key too")
        << QStringList{QStringLiteral("F1"), QStringLiteral("F2"), QStringLiteral("F3"),
                       QStringLiteral("Ctrl+Alt+Home"), QStringLiteral("Ctrl+Alt+Home")}
        << 3 << 4;
    QTest::newRow("first and last") << QStringList{QStringLiteral("F5"), QStringLiteral("F12"),
                                                   QStringLiteral("Ctrl+F12"), QStringLiteral("F5")}
                                    << 0 << 3;
    QTest::newRow("middle pair") << QStringList{QStringLiteral("F1"), QStringLiteral("Ctrl+F12"),
                                                QStringLiteral("Ctrl+F12"), QStringLiteral("F2")}
                                 << 1 << 2;
    // F12 with different modifiers counts as four different keys.
    QTest::newRow("modifiers count")
        << QStringList{QStringLiteral("F12"), QStringLiteral("Shift+F12"),
                       QStringLiteral("Ctrl+F12"), QStringLiteral("Alt+F12")}
        << -1 << -1;
    // Empty strings parse to empty sequences, and two empty slots must not count as a clash.
    QTest::newRow("unset keys clash with nothing")
        << QStringList{QStringLiteral(""), QStringLiteral(""), QStringLiteral("F12"),
                       QStringLiteral("F11")}
        << -1 << -1;
  }
  void DuplicateHotkeysFound() {
    QFETCH(QStringList, keys);
    QFETCH(int, first);
    QFETCH(int, second);
    // Slots past the end of a short list keep a default-constructed, empty QKeySequence.
    std::array<QKeySequence, qrv::gui::kHotkeyCount> sequences;
    for (int i = 0; i < keys.size(); ++i)
      sequences[static_cast<std::size_t>(i)] =
          QKeySequence::fromString(keys[i], QKeySequence::PortableText);
    const auto duplicate = qrv::gui::FindDuplicateHotkey(sequences);
    // A missing result maps to -1 for both indexes, so the no-clash rows compare equal.
    QCOMPARE(duplicate ? duplicate->first : -1, first);
    QCOMPARE(duplicate ? duplicate->second : -1, second);
  }

  // Two commands on one key: the warning, the hot-key page, nothing stored.
  void DuplicateHotkeysAreRefused() {
    qrv::test::ShellFixture shell;
    QVERIFY(shell.started);
    TfmOptions dialog(*shell.guiLanguage, *shell.options);
    // Unticking the tray is a second change, so the stored result can show that more than hot keys
    // were saved.
    dialog.UseTray()->setChecked(false);
    // Edit 0 gets F12, which clashes with edit 1; giving edit 1 another key later clears the
    // clash.
    dialog.HotkeyEdit(0)->setKeySequence(QKeySequence(QStringLiteral("F12")));
    // Starting on page 0 makes the jump to the hot-key page visible.
    dialog.Pages()->setCurrentIndex(0);
    QString warning;
    // The handler is set before accept, which shows the box; it records the text and closes the
    // box.
    qrv::test::AnswerNextDialog<QMessageBox>([&](QMessageBox* box) {
      warning = box->text();
      box->accept();
    });
    dialog.show();
    dialog.accept();
    QCOMPARE(warning, shell.guiLanguage->Text("fm_options_hotkey_exists"));
    QVERIFY(dialog.isVisible());
    QCOMPARE(dialog.Pages()->currentWidget(), dialog.HotkeyPage());
    // No options file exists afterwards, so the refused accept wrote nothing.
    QVERIFY(!std::filesystem::exists(shell.options->FilePath()));

    // Giving the other command another key lets OK store everything.
    dialog.HotkeyEdit(1)->setKeySequence(QKeySequence(QStringLiteral("Ctrl+Shift+F11")));
    dialog.accept();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    // Edit 0 maps to kOptHotkeyCAD and edit 1 to kOptHotkeyChangeMode; the pause key keeps
    // Alt+Pause, which it had on load.
    QCOMPARE(shell.options->ReadText(qrv::kOptHotkeyCAD), std::string("F12"));
    QCOMPARE(shell.options->ReadText(qrv::kOptHotkeyChangeMode), std::string("Ctrl+Shift+F11"));
    QCOMPARE(shell.options->ReadText(qrv::kOptHotkeyPause), std::string("Alt+Pause"));
    QVERIFY(!shell.options->ReadBool(qrv::kOptUseTray));
    // Each changed area raises its own flag; grouping was not touched, so its flag stays false.
    QVERIFY(dialog.Changes().hotkeys);
    QVERIFY(dialog.Changes().tray);
    QVERIFY(!dialog.Changes().grouping);
  }

  // Option 15 holds the interval only while refreshing is on.
  void ThumbnailIntervalFollowsItsSwitch() {
    qrv::test::ShellFixture shell;
    {
      TfmOptions dialog(*shell.guiLanguage, *shell.options);
      QVERIFY(dialog.RefreshThumbnails()->isChecked());
      QCOMPARE(dialog.ThumbnailInterval()->value(), 60);
      dialog.RefreshThumbnails()->setChecked(false);
      dialog.GroupView()->setChecked(false);
      dialog.accept();
      // With refreshing off, 0 is stored in place of the interval.
      QCOMPARE(shell.options->ReadInt(qrv::kOptAvatarUpdateInterval), 0);
      QVERIFY(dialog.Changes().thumbnails);
      QVERIFY(dialog.Changes().grouping);
      QVERIFY(!shell.options->ReadBool(qrv::kOptGroupView));
    }
    TfmOptions dialog(*shell.guiLanguage, *shell.options);
    // A stored 0 loads as refreshing off, with the interval box disabled.
    QVERIFY(!dialog.RefreshThumbnails()->isChecked());
    QVERIFY(!dialog.ThumbnailInterval()->isEnabled());
    dialog.RefreshThumbnails()->setChecked(true);
    dialog.ThumbnailInterval()->setValue(30);
    dialog.accept();
    QCOMPARE(shell.options->ReadInt(qrv::kOptAvatarUpdateInterval), 30);
  }

  // The update check's address starts empty (the check is off) and is stored trimmed.
  void UpdateAddressIsStored() {
    qrv::test::ShellFixture shell;
    TfmOptions dialog(*shell.guiLanguage, *shell.options);
    QVERIFY(dialog.UpdateAddress()->text().isEmpty());
    // Leading and trailing spaces must be dropped on store.
    dialog.UpdateAddress()->setText(QStringLiteral("  http://127.0.0.1:8080/qrvversion.txt "));
    dialog.accept();
    QCOMPARE(shell.options->ReadText(qrv::kOptUpdateAddress),
             std::string("http://127.0.0.1:8080/qrvversion.txt"));
  }

  // With every page the console adds, each tab's title shows whole: the strip does not scroll.
  void EveryTabShowsWhole() {
    qrv::test::ShellFixture shell;
    TfmOptions dialog(*shell.guiLanguage, *shell.options);
    // The callback page is added so that the check runs on the full set of tabs.
    dialog.AddPage(new qrv::gui::CallbackOptionsPage(*shell.guiLanguage, *shell.options));
    dialog.show();
    // Tab geometry is only laid out once the window is shown, so the checks wait for it.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTabBar* bar = dialog.Pages()->tabBar();
    for (int i = 0; i < bar->count(); ++i)
      QVERIFY2(bar->rect().contains(bar->tabRect(i)), qPrintable(bar->tabText(i)));
    // A QTabBar's scroll arrows are QToolButton children; if none is visible, the strip does not
    // scroll.
    for (const QToolButton* scroll : bar->findChildren<QToolButton*>())
      QVERIFY(!scroll->isVisible());
  }

  // An added page is loaded, may hold the dialog open, and is stored with the others.
  void AddedPageTakesPart() {
    qrv::test::ShellFixture shell;
    TfmOptions dialog(*shell.guiLanguage, *shell.options);
    auto* page = new CountingPage;
    dialog.AddPage(page);
    QCOMPARE(page->loads, 1);
    page->valid = false;
    dialog.show();
    dialog.accept();
    QVERIFY(dialog.isVisible());
    // A failed Validate makes accept switch to that page.
    QCOMPARE(dialog.Pages()->currentWidget(), static_cast<QWidget*>(page));
    // No page is stored while any page fails, including the added one.
    QCOMPARE(page->stores, 0);
    page->valid = true;
    dialog.accept();
    QCOMPARE(page->stores, 1);
    QVERIFY(dialog.Changes().addedPages);
    QCOMPARE(shell.options->ReadInt(qrv::kOptCallbackPort), 6000);
  }
};

// Generates main to run every slot; the moc include supplies the meta-object code for Q_OBJECT
// declared in a .cpp.
QTEST_MAIN(OptionsDialogTest)
#include "options_dialog_test.moc"
