// Desktop shortcuts: the quoting of their Exec line, their file names, and the command line
// a desktop would run from them.
#include <QTest>
#include <fstream>
#include <sstream>

#include "gui/shell/desktop_shortcut.h"
#include "shell_fixture.h"

using qrv::gui::ShortcutRequest;

namespace {

// Reads an Exec value back the way a desktop does: first the string escapes, then the
// quoting rules, then "%%" to "%".
std::vector<std::string> SplitExec(const std::string& value) {
  // First pass undoes the string escapes: a backslash before n, t or r becomes that control
  // character, and before any other character it yields that character alone, so "\\$" gives "$".
  // A backslash at the very end is kept as it is.
  std::string unescaped;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '\\' && i + 1 < value.size()) {
      const char next = value[++i];
      unescaped += next == 'n' ? '\n' : next == 't' ? '\t' : next == 'r' ? '\r' : next;
    } else {
      unescaped += value[i];
    }
  }
  // Second pass splits on spaces outside double quotes, and inside quotes a backslash takes the
  // next character literally. started records that an argument has begun, so a quoted empty pair
  // "\"\"" still yields one empty argument, while a run of spaces yields none. For example, "a b"
  // c gives {"a b", "c"}.
  std::vector<std::string> arguments;
  std::string current;
  bool inQuotes = false;
  bool started = false;
  for (std::size_t i = 0; i < unescaped.size(); ++i) {
    const char c = unescaped[i];
    if (inQuotes) {
      if (c == '\\' && i + 1 < unescaped.size()) {
        current += unescaped[++i];
      } else if (c == '"') {
        inQuotes = false;
      } else {
        current += c;
      }
    } else if (c == '"') {
      inQuotes = true;
      started = true;
    } else if (c == ' ') {
      if (started) arguments.push_back(current);
      current.clear();
      started = false;
    } else {
      current += c;
      started = true;
    }
  }
  // The last argument has no space after it, so it is pushed here.
  if (started) arguments.push_back(current);
  // Third pass collapses each "%%" to "%" after quoting is resolved, so "ID:%%f" reads back as
  // "ID:%f". A lone percent sign stays.
  for (std::string& argument : arguments) {
    std::string plain;
    for (std::size_t i = 0; i < argument.size(); ++i) {
      plain += argument[i];
      if (argument[i] == '%' && i + 1 < argument.size() && argument[i + 1] == '%') ++i;
    }
    argument = plain;
  }
  return arguments;
}

std::string ReadFile(const std::filesystem::path& path) {
  // Binary mode keeps the bytes as written, so the escapes and line ends reach the checks
  // unchanged.
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Returns what follows "key=" on the first line that starts with it. rfind at position 0 tests
// only for a prefix, so "Name" does not match a line such as "GenericName=". It returns an empty
// string when no line has the key, and the comparison that uses it then fails.
std::string ValueOf(const std::string& file, const std::string& key) {
  std::istringstream lines(file);
  std::string line;
  while (std::getline(lines, line))
    if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
  return {};
}

}  // namespace

class DesktopShortcutTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void QuotesArguments_data() {
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("quoted");
    QTest::newRow("plain") << QStringLiteral("/FTP") << QStringLiteral("/FTP");
    QTest::newRow("id") << QStringLiteral("ID:{1A2B-3C}") << QStringLiteral("ID:{1A2B-3C}");
    QTest::newRow("space") << QStringLiteral("/opt/my console/quorvane")
                           << QStringLiteral("\"/opt/my console/quorvane\"");
    QTest::newRow("shell characters")
        << QStringLiteral("ID:x;rm -rf ~") << QStringLiteral("\"ID:x;rm -rf ~\"");
    QTest::newRow("quote and dollar")
        << QStringLiteral("ID:a\"$(b)`c`") << QStringLiteral("\"ID:a\\\"\\$(b)\\`c\\`\"");
    QTest::newRow("backslash") << QStringLiteral("ID:a\\b") << QStringLiteral("\"ID:a\\\\b\"");
    QTest::newRow("field code") << QStringLiteral("ID:%f") << QStringLiteral("ID:%%f");
    QTest::newRow("empty") << QString() << QStringLiteral("\"\"");
  }
  void QuotesArguments() {
    QFETCH(QString, argument);
    QFETCH(QString, quoted);
    QCOMPARE(QString::fromStdString(qrv::gui::QuoteExecArgument(argument.toStdString())), quoted);
  }

  // Traced for "separators": slashes become "_", giving ".._.._etc_x - FTP". Dropping the leading
  // dots then gives "_.._etc_x - FTP". A text of only spaces and dots leaves nothing, so it falls
  // back to "Quorvane".
  void SafeNames_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("name");
    QTest::newRow("plain") << QStringLiteral("Desk - File transfer")
                           << QStringLiteral("Desk - File transfer");
    QTest::newRow("separators") << QStringLiteral("../../etc/x - FTP")
                                << QStringLiteral("_.._etc_x - FTP");
    QTest::newRow("leading dots") << QStringLiteral("..hidden") << QStringLiteral("hidden");
    QTest::newRow("backslash and colon")
        << QStringLiteral("C:\\a - b") << QStringLiteral("C__a - b");
    QTest::newRow("line break") << QStringLiteral("a\nb") << QStringLiteral("a_b");
    QTest::newRow("nothing left") << QStringLiteral(" . .") << QStringLiteral("Quorvane");
    QTest::newRow("umlaut kept") << QStringLiteral("Büro") << QStringLiteral("Büro");
  }
  void SafeNames() {
    QFETCH(QString, text);
    QFETCH(QString, name);
    QCOMPARE(QString::fromStdString(qrv::gui::SafeShortcutName(text.toStdString())), name);
  }

  void LongNamesAreCutBetweenCharacters() {
    // 150 copies of "ü" make 300 bytes, over the 200-byte limit, so the name has to be cut.
    std::string text;
    for (int i = 0; i < 150; ++i)
      text += "ü";  // two bytes each
    const std::string name = qrv::gui::SafeShortcutName(text);
    QVERIFY(name.size() <= 200);
    // fromStdString decodes as UTF-8 and replaces broken sequences, so the round trip differs only
    // if the cut split a character. An even size confirms the cut fell between two-byte
    // characters.
    QVERIFY(QString::fromStdString(name).toStdString() == name);  // valid UTF-8
    QCOMPARE(name.size() % 2, std::size_t(0));
  }

  // The file in the desktop folder of the test's $HOME, and the command line it holds.
  void WritesShortcutFile() {
    qrv::test::ShellFixture shell;
    // The fixture's desktop must be the folder the code resolves on its own, or the checks below
    // would look in the wrong place.
    QCOMPARE(qrv::gui::DesktopFolder(), shell.Desktop());
    ShortcutRequest request;
    request.programPath = "/opt/Quorvane Console/quorvane";
    // The surrounding spaces are absent from the expected Exec line, so the id is trimmed. Its
    // quotes, $ and ; must survive as a single argument.
    request.internalId = "  {ID with \"quotes\" $HOME;x}  ";
    request.caption = "../Evil\nName";
    request.menuCaption = "File transfer";
    request.mode = qrv::Mode::kFileTransfer;
    std::string error;
    const auto path = qrv::gui::CreateDesktopShortcut(shell.Desktop(), request, &error);
    QVERIFY2(path.has_value(), error.c_str());
    QCOMPARE(path->parent_path(), shell.Desktop());
    // The caption "../Evil\nName" becomes ".._Evil_Name" after replacement and "_Evil_Name" after
    // the leading dots go. Then " - ", the menu caption and ".desktop" are appended.
    QCOMPARE(path->filename().string(), std::string("_Evil_Name - File transfer.desktop"));
    const std::string file = ReadFile(*path);
    QCOMPARE(ValueOf(file, "Type"), std::string("Application"));
    QCOMPARE(ValueOf(file, "Comment"), std::string("Quorvane"));
    // Name keeps the caption's slashes, but the line break is written as backslash-n so the entry
    // stays on one line.
    QCOMPARE(ValueOf(file, "Name"), std::string("../Evil\\nName - File transfer"));
    QCOMPARE(SplitExec(ValueOf(file, "Exec")),
             std::vector<std::string>(
                 {"/opt/Quorvane Console/quorvane", "ID:{ID with \"quotes\" $HOME;x}", "/FTP"}));
    // Nothing else landed in the folder.
    int files = 0;
    // Counting the entries catches any temporary file left beside the shortcut.
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(shell.Desktop()))
      ++files;
    QCOMPARE(files, 1);
  }

  // A link standing at the shortcut's name is replaced, not written through.
  void ReplacesLinkAtItsName() {
    qrv::test::ShellFixture shell;
    const auto outside = shell.root.Path() / "outside.txt";
    { std::ofstream(outside) << "keep"; }
    // The link sits at the exact file name the shortcut will take and points outside the desktop
    // folder.
    std::filesystem::create_symlink(outside, shell.Desktop() / "Desk - Telnet.desktop");
    ShortcutRequest request{"/usr/bin/quorvane", "{A}", "Desk", "Telnet", qrv::Mode::kTelnet};
    const auto path = qrv::gui::CreateDesktopShortcut(shell.Desktop(), request);
    QVERIFY(path.has_value());
    QVERIFY(!std::filesystem::is_symlink(*path));
    // The outside file is unchanged, so the shortcut was not written through the link.
    QCOMPARE(ReadFile(outside), std::string("keep"));
    QCOMPARE(SplitExec(ValueOf(ReadFile(*path), "Exec")),
             std::vector<std::string>({"/usr/bin/quorvane", "ID:{A}", "/TELNET"}));
  }

  void ModeSwitches() {
    QCOMPARE(qrv::gui::ModeSwitch(qrv::Mode::kFullControl), std::string_view("FULLCONTROL"));
    QCOMPARE(qrv::gui::ModeSwitch(qrv::Mode::kSendMessage), std::string_view("SEND_MESSAGE"));
    // Thumbnail has no switch, so no shortcut is created for it and the call returns no path.
    QVERIFY(qrv::gui::ModeSwitch(qrv::Mode::kThumbnail).empty());
    qrv::test::ShellFixture shell;
    ShortcutRequest request{"/usr/bin/quorvane", "{A}", "Desk", "None", qrv::Mode::kThumbnail};
    QVERIFY(!qrv::gui::CreateDesktopShortcut(shell.Desktop(), request).has_value());
  }
};

QTEST_MAIN(DesktopShortcutTest)
#include "desktop_shortcut_test.moc"
