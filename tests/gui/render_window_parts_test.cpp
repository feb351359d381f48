// The remote screen window's parts that need no session: hot keys read from the options,
// Qt's keys as the keys that type them, and the blank-screen texts and their dialog.
#include <QPushButton>
#include <QTest>
#include <string>
#include <vector>

#include "core/screen/render.h"
#include "core/screen/virtual_keys.h"
#include "gui/screen/blank_screen_text_dialog.h"
#include "gui/screen/qt_key_map.h"

class RenderWindowPartsTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // Each row gives an option text with the virtual key and modifier mask that ParseHotKey should
  // return. Text that is empty or names an unknown key, as in "Ctrl+Nonsense", yields 0 and 0.
  void HotKeysReadFromTheOptions_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<uint>("virtualKey");
    QTest::addColumn<uint>("shift");
    QTest::newRow("F12") << QStringLiteral("F12") << uint{qrv::kVkF12} << 0u;
    QTest::newRow("Ctrl+F12") << QStringLiteral("Ctrl+F12") << uint{qrv::kVkF12}
                              << uint{qrv::kShiftCtrl};
    QTest::newRow("Ctrl+Alt+F12") << QStringLiteral("Ctrl+Alt+F12") << uint{qrv::kVkF12}
                                  << uint{qrv::kShiftCtrl | qrv::kShiftAlt};
    QTest::newRow("Alt+Pause") << QStringLiteral("Alt+Pause") << uint{qrv::kVkPause}
                               << uint{qrv::kShiftAlt};
    QTest::newRow("Shift+Del") << QStringLiteral("Shift+Del") << uint{qrv::kVkDelete}
                               << uint{qrv::kShiftShift};
    QTest::newRow("empty: none") << QString() << 0u << 0u;
    QTest::newRow("unreadable: none") << QStringLiteral("Ctrl+Nonsense") << 0u << 0u;
  }

  void HotKeysReadFromTheOptions() {
    QFETCH(QString, text);
    QFETCH(uint, virtualKey);
    QFETCH(uint, shift);
    const qrv::gui::HotKey hotKey = qrv::gui::ParseHotKey(text);
    QCOMPARE(uint{hotKey.virtualKey}, virtualKey);
    QCOMPARE(hotKey.shift, shift);
    // Rows that parse to no key are skipped, since there is nothing to match against.
    if (virtualKey != 0) {
      // Mouse buttons held do not matter; another modifier does.
      QVERIFY(hotKey.Matches(virtualKey, shift | qrv::kShiftLeft));
      // Flipping the kShiftShift bit changes the modifiers, so the hot key must not match. For
      // "Shift+Del" this removes Shift, and for "F12" it adds Shift.
      QVERIFY(!hotKey.Matches(virtualKey, shift ^ qrv::kShiftShift));
    }
  }

  // A shifted character maps to the key that types it. "!" is the 1 key and "?" is the slash key.
  // "+" maps to the equal key with Shift but to the numpad add key with the keypad modifier, so
  // the modifier decides between the two.
  void QtKeysBecomeTheKeysThatTypeThem() {
    using qrv::KeyId;
    QCOMPARE(qrv::gui::KeyIdFromQt(Qt::Key_A, Qt::ShiftModifier), KeyId::kA);
    QCOMPARE(qrv::gui::KeyIdFromQt(Qt::Key_Exclam, Qt::ShiftModifier), KeyId::k1);
    QCOMPARE(qrv::gui::KeyIdFromQt(Qt::Key_Question, Qt::ShiftModifier), KeyId::kSlash);
    QCOMPARE(qrv::gui::KeyIdFromQt(Qt::Key_5, Qt::KeypadModifier), KeyId::kNumpad5);
    QCOMPARE(qrv::gui::KeyIdFromQt(Qt::Key_Plus, Qt::KeypadModifier), KeyId::kNumpadAdd);
    QCOMPARE(qrv::gui::KeyIdFromQt(Qt::Key_Plus, Qt::ShiftModifier), KeyId::kEqual);
    QCOMPARE(qrv::gui::KeyIdFromQt(Qt::Key_F12, {}), KeyId::kF12);
    QCOMPARE(qrv::gui::KeyIdFromQt(Qt::Key_unknown, {}), KeyId::kUnknown);
  }

  // Each row lists the stored texts, the text being saved and the list expected back. "b" moves
  // from the middle to the front without a second copy, and "  x  " is trimmed before it goes
  // first. Empty entries vanish, and an empty text is stored as a single space.
  void BlankScreenTextsKeepTheSavedOneOnTop_data() {
    QTest::addColumn<QStringList>("list");
    QTest::addColumn<QString>("saved");
    QTest::addColumn<QStringList>("expected");
    const auto texts = [](std::initializer_list<const char*> items) {
      QStringList list;
      for (const char* item : items)
        list.append(QString::fromLatin1(item));
      return list;
    };
    QTest::newRow("moved, not duplicated")
        << texts({"a", "b", "c"}) << QStringLiteral("b") << texts({"b", "a", "c"});
    QTest::newRow("new text, trimmed")
        << texts({"a"}) << QStringLiteral("  x  ") << texts({"x", "a"});
    QTest::newRow("empty entries dropped")
        << texts({"", "a", ""}) << QStringLiteral("a") << texts({"a"});
    QTest::newRow("an empty text is a space") << texts({"a"}) << QString() << texts({" ", "a"});
  }

  // SaveBlankScreenText works on std::string, so the Qt rows are converted into a vector of
  // std::string and the result back into a QStringList for the comparison.
  void BlankScreenTextsKeepTheSavedOneOnTop() {
    QFETCH(QStringList, list);
    QFETCH(QString, saved);
    QFETCH(QStringList, expected);
    std::vector<std::string> texts;
    for (const QString& text : list)
      texts.push_back(text.toStdString());
    QStringList result;
    for (const std::string& text : qrv::gui::SaveBlankScreenText(texts, saved.toStdString()))
      result.append(QString::fromStdString(text));
    QCOMPARE(result, expected);
  }

  // Twenty texts go in, but the combo box offers only the first 15, with "text 0" shown first.
  void BlankScreenDialogOffersTheFirst15Texts() {
    std::vector<std::string> texts;
    for (int i = 0; i < 20; ++i)
      texts.push_back("text " + std::to_string(i));
    qrv::gui::TfmBlackScreenText dialog(texts, nullptr);
    QCOMPARE(dialog.cbText->count(), 15);
    QCOMPARE(dialog.cbText->currentText(), QStringLiteral("text 0"));
    // Accepting with "text 3" puts it at the front, and the list still holds 15 entries with the
    // former first text now second.
    dialog.cbText->setEditText(QStringLiteral("text 3"));
    dialog.findChild<QPushButton*>(QStringLiteral("btOK"))->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.List().size(), std::size_t{15});
    QCOMPARE(dialog.List().front(), std::string("text 3"));
    QCOMPARE(dialog.List()[1], std::string("text 0"));
  }
};

// QTEST_MAIN runs each private slot in turn, and each _data slot supplies the rows for the test of
// the same name.
QTEST_MAIN(RenderWindowPartsTest)
#include "render_window_parts_test.moc"
