// The options store: defaults, the file's exact form, unknown elements, damaged files,
// values that do not convert, and the options lock.
#include "core/addressbook/options_store.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "core/addressbook/xml_file.h"
#include "support/log_capture.h"
#include "support/temp_folder.h"

namespace qrv {
namespace {

namespace fs = std::filesystem;
using std::chrono::day;
using std::chrono::month;
using std::chrono::year;

// The declaration the store writes first; OptionsFile and the golden test both build on it, so
// expected bytes match exactly.
constexpr const char* kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-16\"?>";

// The options file as the console writes it, around the given elements.
std::string OptionsFile(const std::string& elements) {
  // Builds the whole expected file: the declaration, the root with version 4120, the elements and
  // CR LF, encoded by the test helper.
  return testing::Utf16LeFile(std::string(kDeclaration) + "<options version=\"4120\">" + elements +
                              "</options>\r\n");
}

// Builds the value from std::string so the case holds text, not whatever a raw character pointer
// would convert to.
OptionValue Text(const char* text) {
  return OptionValue(std::string(text));
}

// Each test gets a fresh temporary folder, a log capture and a store whose clock is today_.
// Members initialise in declaration order, so temp_ and log_ must stay above store_, whose
// construction calls DataFolder() and so needs temp_.
class OptionsStoreTest : public ::testing::Test {
 protected:
  // The data folder does not exist yet: the store creates it on its first write.
  fs::path DataFolder() const { return temp_.Path() / "Quorvane Files"; }
  fs::path FilePath() const { return DataFolder() / "config_3.xml"; }
  // Writes raw bytes as the options file, creating the folder first because the store has not
  // created it.
  void PutFile(std::string_view bytes) {
    fs::create_directories(DataFolder());
    testing::WriteFileBytes(FilePath(), bytes);
  }
  std::string FileBytes() const { return testing::ReadFileBytes(FilePath()); }

  testing::TempFolder temp_;
  testing::LogCapture log_;
  // The store's today, read through the lambda at each call, so a test can change it after
  // construction.
  OptionDate today_{year(2024), month(3), day(10)};
  OptionsStore store_{DataFolder(), [this] { return today_; }};
};

struct DefaultCase {
  int number;
  OptionValue expected;
};

// Reads fall back to the built-in defaults when no file exists, and none of them creates the
// folder or logs anything. Text defaults come back as text even when they look numeric, like
// kOptMapCurLevel's "0".
TEST_F(OptionsStoreTest, DefaultsWithoutAFileCreateNothing) {
  const DefaultCase cases[] = {
      {kOptRenderViewMode, OptionValue(1)},
      {kOptColorFormat, OptionValue(16)},
      {kOptConstrainProportions, OptionValue(true)},
      {kOptPort, OptionValue(5650)},
      {kOptAdvMouseSroll, OptionValue(true)},
      {kOptUpdateLast, OptionValue(OptionDate(year(2024), month(1), day(20)))},  // 50 days back
      {kOptRemoteUserList, Text("")},
      {kOptHotkeyCAD, Text("Ctrl+Alt+F12")},
      {kOptHotkeyPause, Text("Alt+Pause")},
      {kOptUseCallback, OptionValue(false)},
      {kOptCallbackPort, OptionValue(5651)},
      {kOptModePanelButtons, Text("1=1,2=1,3=1,4=0,5=1,6=1,7=0,8=1,9=1,10=1,11=1,12=1,13=0")},
      {kOptConnectionsSortColumn, OptionValue(0)},
      {kOptMapSimpleImages, OptionValue(false)},
      {kOptMapLineColor, OptionValue(8421504)},
      {kOptMapCurGroupId, Text("")},
      {kOptMapCurLevel, Text("0")},
      {kOptMapOptionsFormLeft, OptionValue(-1)},
      {kOptMapGridStep, OptionValue(10)},
      {kOptAnsiCodePage, Text("WINDOWS-1252")},
      {kOptPasswordPassPhrase, Text("KEV-7")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.number);
    EXPECT_EQ(store_.ReadOption(c.number), c.expected);
  }
  EXPECT_EQ(store_.ReadInt(kOptPort), 5650);
  EXPECT_FALSE(fs::exists(DataFolder()));
  EXPECT_EQ(log_.Messages(), std::vector<std::string>{});
}

// The kOptUpdateLast default is today minus 50 days, computed at each read. From 2024-03-10, back
// over 29 February, it reaches 2024-01-20; from 2025-01-01 it reaches 2024-11-12.
TEST_F(OptionsStoreTest, UpdateLastDefaultFollowsTodayAtReadTime) {
  EXPECT_EQ(store_.ReadDate(kOptUpdateLast), OptionDate(year(2024), month(1), day(20)));
  today_ = OptionDate(year(2025), month(1), day(1));
  EXPECT_EQ(store_.ReadDate(kOptUpdateLast), OptionDate(year(2024), month(11), day(12)));
}

// Walks the whole option table: each name is unique and starts with "opt", and FindOption with its
// number returns that very entry.
TEST_F(OptionsStoreTest, OptionNamesAreUniqueAndInTheSystemsStyle) {
  std::set<std::string_view> names;
  for (const OptionInfo& option : AllOptions()) {
    SCOPED_TRACE(option.number);
    EXPECT_TRUE(names.insert(option.name).second) << option.name;
    EXPECT_EQ(option.name.substr(0, 3), "opt");
    EXPECT_EQ(FindOption(option.number), &option);
  }
}

// Numbers with no table entry give nullopt and a refused write. A refused write neither creates
// the folder nor touches an existing file.
TEST_F(OptionsStoreTest, NumbersWithoutANameReadNothingAndWriteNothing) {
  for (const int number : {0, -1, 79, 999, 1030, 1999, 2004}) {
    SCOPED_TRACE(number);
    EXPECT_EQ(store_.ReadOption(number), std::nullopt);
    EXPECT_FALSE(store_.WriteOption(number, OptionValue(1)));
  }
  EXPECT_FALSE(fs::exists(DataFolder()));

  const std::string before = OptionsFile("<optPort>5651</optPort>");
  PutFile(before);
  EXPECT_FALSE(store_.WriteOption(79, Text("x")));
  EXPECT_EQ(FileBytes(), before);
}

// The first write creates the folder with owner-only rights (0700), plus the file and the lock
// file with owner read and write (0600). ReadOption returns the stored text, so the int comes back
// as "5650", while ReadInt parses it.
TEST_F(OptionsStoreTest, WritingPortGivesTheDocumentedFileAndReadsBack) {
  ASSERT_TRUE(store_.WriteOption(kOptPort, OptionValue(5650)));
  EXPECT_EQ(FileBytes(), OptionsFile("<optPort>5650</optPort>"));
  EXPECT_EQ(store_.ReadOption(kOptPort), Text("5650"));
  EXPECT_EQ(store_.ReadInt(kOptPort), 5650);
  EXPECT_EQ(fs::status(FilePath()).permissions() & fs::perms::mask,
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(fs::status(DataFolder()).permissions() & fs::perms::mask, fs::perms::owner_all);
  // The lock file that every writer of the options takes; it holds nothing.
  EXPECT_EQ(testing::FolderEntries(DataFolder()),
            (std::vector<std::string>{"config_3.xml", "config_3.xml.lock"}));
  EXPECT_EQ(fs::status(DataFolder() / "config_3.xml.lock").permissions() & fs::perms::mask,
            fs::perms::owner_read | fs::perms::owner_write);
}

// One option, a typed value to write, and the text the file must then hold for it.
struct RoundTripCase {
  Option option;
  OptionValue written;
  const char* storedText;
};

// All values are written before any is read, so each write must keep the elements of the earlier
// ones. Text keeps its blanks, markup characters, line ends and multi-byte characters exactly, and
// typed reads turn the text back into the written values.
TEST_F(OptionsStoreTest, ValuesOfEveryTypeRoundTrip) {
  const RoundTripCase cases[] = {
      {kOptCallbackPort, OptionValue(6000), "6000"},
      {kOptMapOptionsFormLeft, OptionValue(-250), "-250"},
      {kOptUseTray, OptionValue(false), "false"},
      {kOptMapEditMode, OptionValue(true), "true"},
      {kOptUpdateLast, OptionValue(OptionDate(year(2023), month(12), day(31))), "2023-12-31"},
      {kOptLanguage, Text(""), ""},
      {kOptMsiPath, Text("/srv/pkg/server setup.msi"), "/srv/pkg/server setup.msi"},
      // Markup characters, quotes, line ends, a tab, and text beyond ASCII.
      {kOptRemoteExecuteList, Text("\"a <b> & 'c'\"\r\n\tx"), "\"a <b> & 'c'\"\r\n\tx"},
      {kOptLastGroupId,
       Text("Gr\xC3\xBC\xC3\x9F"
            "e \xE2\x82\xAC \xF0\x9F\x98\x80"),
       "Gr\xC3\xBC\xC3\x9F"
       "e \xE2\x82\xAC \xF0\x9F\x98\x80"},
      {kOptFloatPanels, Text("  blanks around  "), "  blanks around  "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.storedText);
    ASSERT_TRUE(store_.WriteOption(c.option, c.written));
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.storedText);
    EXPECT_EQ(store_.ReadOption(c.option), Text(c.storedText));
  }
  EXPECT_EQ(store_.ReadInt(kOptCallbackPort), 6000);
  EXPECT_EQ(store_.ReadInt(kOptMapOptionsFormLeft), -250);
  EXPECT_FALSE(store_.ReadBool(kOptUseTray));
  EXPECT_TRUE(store_.ReadBool(kOptMapEditMode));
  EXPECT_EQ(store_.ReadDate(kOptUpdateLast), OptionDate(year(2023), month(12), day(31)));
  EXPECT_EQ(log_.Messages(), std::vector<std::string>{});
}

// String literals and string_views passed to WriteOption are stored as that text, as ReadText
// shows.
TEST_F(OptionsStoreTest, TextOverloadsStoreTextNotABoolean) {
  ASSERT_TRUE(store_.WriteOption(kOptLanguage, "Deutsch"));
  ASSERT_TRUE(store_.WriteOption(kOptHotkeyPause, std::string_view("Ctrl+Pause")));
  EXPECT_EQ(store_.ReadText(kOptLanguage), "Deutsch");
  EXPECT_EQ(store_.ReadText(kOptHotkeyPause), "Ctrl+Pause");
}

// Rewriting an option replaces its element in place, so optMainWidth stays first with its new
// value 1024.
TEST_F(OptionsStoreTest, ElementsKeepTheOrderOfTheirFirstWrite) {
  ASSERT_TRUE(store_.WriteOption(kOptMainWidth, OptionValue(800)));
  ASSERT_TRUE(store_.WriteOption(kOptLanguage, "Deutsch"));
  ASSERT_TRUE(store_.WriteOption(kOptMainWidth, OptionValue(1024)));
  EXPECT_EQ(FileBytes(),
            OptionsFile("<optMainWidth>1024</optMainWidth><optLanguage>Deutsch</optLanguage>"));
}

// Unknown elements, their attributes and comments survive each write. An option new to the file is
// appended after all existing children.
TEST_F(OptionsStoreTest, UnknownElementsAndCommentsAreKeptThroughWrites) {
  // A root with children of other builds: attributes, nesting, a comment, and an element of
  // ours in between.
  const std::string others =
      "<futureOption kind=\"a\"><inner>1</inner></futureOption>"
      "<!--kept by hand-->"
      "<optPort>5651</optPort>"
      "<optSomethingElse>text</optSomethingElse>";
  PutFile(OptionsFile(others));
  EXPECT_EQ(store_.ReadInt(kOptPort), 5651);
  ASSERT_TRUE(store_.WriteOption(kOptPort, OptionValue(5652)));
  ASSERT_TRUE(store_.WriteOption(kOptLanguage, "English"));
  EXPECT_EQ(FileBytes(), OptionsFile("<futureOption kind=\"a\"><inner>1</inner></futureOption>"
                                     "<!--kept by hand-->"
                                     "<optPort>5652</optPort>"
                                     "<optSomethingElse>text</optSomethingElse>"
                                     "<optLanguage>English</optLanguage>"));
}

// Reads convert every stored type and give the default for absent options. Writing a value equal
// to the stored one reproduces the file byte for byte.
TEST_F(OptionsStoreTest, GoldenFileLoadsAndIsWrittenBackUnchanged) {
  // Typed from the file's description: byte-order mark FF FE, the declaration, the root
  // "options" with version="4120", one element per option holding its text, CR LF.
  std::string golden = "\xFF\xFE";
  // Each ASCII character becomes its little-endian UTF-16 unit: the character, then a zero byte.
  for (const char c : std::string(kDeclaration) +
                          "<options version=\"4120\"><optPort>5651</optPort>"
                          "<optUseTray>false</optUseTray><optLanguage>Deutsch</optLanguage>"
                          "<optUpdateLast>2024-02-29</optUpdateLast>"
                          "<optHotkeyCAD>Ctrl+Alt+End</optHotkeyCAD></options>\r\n") {
    golden += c;
    golden += '\0';
  }
  // Checks the hand-built encoding before the store sees it: the mark, then "<?x" with each
  // character followed by a zero byte.
  ASSERT_EQ(golden.substr(0, 8), std::string("\xFF\xFE<\0?\0x\0", 8));
  PutFile(golden);

  EXPECT_EQ(store_.ReadInt(kOptPort), 5651);
  EXPECT_FALSE(store_.ReadBool(kOptUseTray));
  EXPECT_EQ(store_.ReadText(kOptLanguage), "Deutsch");
  EXPECT_EQ(store_.ReadDate(kOptUpdateLast), OptionDate(year(2024), month(2), day(29)));
  EXPECT_EQ(store_.ReadText(kOptHotkeyCAD), "Ctrl+Alt+End");
  EXPECT_EQ(store_.ReadInt(kOptMainWidth), 600);  // absent: the default
  EXPECT_EQ(FileBytes(), golden);                 // reads never write

  ASSERT_TRUE(store_.WriteOption(kOptPort, OptionValue(5651)));
  EXPECT_EQ(FileBytes(), golden);
  EXPECT_EQ(log_.Messages(), std::vector<std::string>{});
}

// A UTF-8 file with newlines and indentation reads fine. The first write re-encodes it with the
// store's declaration, drops the whitespace between elements, and adds no version attribute to the
// root.
TEST_F(OptionsStoreTest, Utf8FileFromAnotherToolIsReadAndRewrittenAsUtf16) {
  PutFile(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<options>\n  <optLanguage>Fran\xC3\xA7"
      "ais</optLanguage>\n</options>\n");
  EXPECT_EQ(store_.ReadText(kOptLanguage),
            "Fran\xC3\xA7"
            "ais");
  ASSERT_TRUE(store_.WriteOption(kOptPort, OptionValue(1)));
  std::string expected =
      testing::Utf16LeFile(std::string(kDeclaration) + "<options><optLanguage>Fran");
  // The non-ASCII character goes in as its two little-endian UTF-16 bytes. The next piece is cut
  // by two bytes so that the file holds only one byte-order mark.
  expected += std::string("\xE7\x00", 2);
  expected += testing::Utf16LeFile("ais</optLanguage><optPort>1</optPort></options>\r\n").substr(2);
  EXPECT_EQ(FileBytes(), expected);
}

// Three kinds of damage: a file cut after 60 bytes, an empty file, and bytes that start with the
// UTF-16 mark but do not parse. Each reads as defaults. The rounds keep their damaged files as
// config_3.xml.damaged, then with -2 and -3 appended.
TEST_F(OptionsStoreTest, DamagedFileReadsAsDefaultsAndIsKeptAsideOnWrite) {
  const std::string damaged[] = {
      OptionsFile("<optPort>5651</optPort>").substr(0, 60),  // cut off mid-write by another tool
      "",
      std::string("\xFF\xFE\x00\xD8garbage", 11),
  };
  for (std::size_t i = 0; i < std::size(damaged); ++i) {
    SCOPED_TRACE(i);
    PutFile(damaged[i]);
    EXPECT_EQ(store_.ReadInt(kOptPort), 5650);
    EXPECT_EQ(store_.ReadOption(kOptLanguage), Text(""));
    EXPECT_EQ(FileBytes(), damaged[i]);  // reading leaves it alone

    ASSERT_TRUE(store_.WriteOption(kOptLanguage, "Deutsch"));
    EXPECT_EQ(FileBytes(), OptionsFile("<optLanguage>Deutsch</optLanguage>"));
    // Nothing is lost: the damaged file stays beside the new one.
    const std::string kept = "config_3.xml.damaged" + (i == 0 ? "" : "-" + std::to_string(i + 1));
    EXPECT_EQ(testing::ReadFileBytes(DataFolder() / kept), damaged[i]);
  }
  EXPECT_EQ(
      testing::FolderEntries(DataFolder()),
      (std::vector<std::string>{"config_3.xml", "config_3.xml.damaged", "config_3.xml.damaged-2",
                                "config_3.xml.damaged-3", "config_3.xml.lock"}));
}

// Five reads of a cut-off file log the damage once, not five times.
TEST_F(OptionsStoreTest, DamagedFileIsReportedOnceNotOnEveryRead) {
  PutFile("<options><optPort>");
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(store_.ReadInt(kOptPort), 5650);
  EXPECT_EQ(log_.CountContaining("damaged"), 1) << log_.All();
}

// A folder in the file's place cannot be read. Reads give defaults, and the write is refused and
// logged. The folder is left where it is rather than kept aside like a damaged file.
TEST_F(OptionsStoreTest, UnreadableFileIsNeverReplaced) {
  // A folder where the file should be stands for any file that cannot be read.
  fs::create_directories(FilePath() / "inside");
  EXPECT_EQ(store_.ReadInt(kOptPort), 5650);
  EXPECT_FALSE(store_.WriteOption(kOptPort, OptionValue(1)));
  EXPECT_TRUE(fs::is_directory(FilePath() / "inside"));
  EXPECT_GE(log_.CountContaining("was not stored"), 1) << log_.All();
}

// Chooses which typed reader a case calls.
enum class ReadAs { kInt, kBool, kDate };

struct StoredValueCase {
  Option option;
  const char* stored;
  ReadAs readAs;
  OptionValue expected;
  bool reported;  // the value does not convert: the default is used and a warning logged
};

// Text that does not convert gives the default. " 5651 " and "FALSE" convert, while "99999999999"
// overflows int. kOptMapCurLevel is a text option whose default "0" becomes 0 when read as an int.
// Each case reads twice to show the warning comes once and quotes the stored text.
TEST_F(OptionsStoreTest, ValuesThatDoNotConvertCountAsTheDefaultAndAreReportedOnce) {
  const OptionValue kDateDefault(OptionDate(year(2024), month(1), day(20)));
  const StoredValueCase cases[] = {
      {kOptPort, "abc", ReadAs::kInt, OptionValue(5650), true},
      {kOptPort, "", ReadAs::kInt, OptionValue(5650), true},
      {kOptPort, "99999999999", ReadAs::kInt, OptionValue(5650), true},
      {kOptPort, " 5651 ", ReadAs::kInt, OptionValue(5651), false},
      {kOptUseTray, "yes", ReadAs::kBool, OptionValue(true), true},
      {kOptUseTray, "FALSE", ReadAs::kBool, OptionValue(false), false},
      {kOptUpdateLast, "2024-02-30", ReadAs::kDate, kDateDefault, true},
      {kOptUpdateLast, "03/01/2024", ReadAs::kDate, kDateDefault, true},
      {kOptUpdateLast, "2020-06-01", ReadAs::kDate,
       OptionValue(OptionDate(year(2020), month(6), day(1))), false},
      // A text option whose text the network map reads as a number.
      {kOptMapCurLevel, "2", ReadAs::kInt, OptionValue(2), false},
      {kOptMapCurLevel, "top", ReadAs::kInt, OptionValue(0), true},
  };
  for (const auto& c : cases) {
    const std::string name(FindOption(c.option)->name);
    SCOPED_TRACE(name + "=" + c.stored);
    PutFile(OptionsFile("<" + name + ">" + c.stored + "</" + name + ">"));
    // Wraps the typed read in an OptionValue so every case compares against one expected type.
    const auto read = [&] {
      switch (c.readAs) {
        case ReadAs::kInt:
          return OptionValue(store_.ReadInt(c.option));
        case ReadAs::kBool:
          return OptionValue(store_.ReadBool(c.option));
        case ReadAs::kDate:
          return OptionValue(store_.ReadDate(c.option));
      }
      // Each enumerator returns inside the switch; this return only gives the lambda a result for
      // values outside the enumeration.
      return OptionValue();
    };
    // The capture accumulates over the loop, so only messages added by this case are counted.
    const std::size_t before = log_.Messages().size();
    EXPECT_EQ(read(), c.expected);
    EXPECT_EQ(read(), c.expected);
    EXPECT_EQ(log_.Messages().size() - before, c.reported ? 1u : 0u) << log_.All();
    if (c.reported) {
      EXPECT_EQ(log_.CountContaining(std::string("\"") + c.stored + "\""), 1);
    }
    // The caller that wants the raw text still gets what the file holds.
    EXPECT_EQ(store_.ReadOption(c.option), Text(c.stored));
  }
}

// Reading the pass-phrase option as an int gives 0 and is reported without its text, while the bad
// port's text appears in the log once.
TEST_F(OptionsStoreTest, TheSamePassPhraseValueIsNeverLogged) {
  PutFile(
      OptionsFile("<optPasswordPassPhrase>hunter2 secret</optPasswordPassPhrase>"
                  "<optPort>not a port</optPort>"));
  EXPECT_EQ(store_.ReadText(kOptPasswordPassPhrase), "hunter2 secret");
  // Asking it for the wrong type is reported, without the value.
  EXPECT_EQ(store_.ReadInt(kOptPasswordPassPhrase), 0);
  EXPECT_EQ(store_.ReadInt(kOptPort), 5650);
  EXPECT_EQ(log_.CountContaining("hunter2"), 0) << log_.All();
  EXPECT_EQ(log_.CountContaining("not a port"), 1) << log_.All();
}

// An embedded NUL, 30 February and a five-digit year cannot be stored. Each of these writes
// returns false, and the file keeps its earlier bytes.
TEST_F(OptionsStoreTest, ValuesThatCannotBeStoredAreRefusedAndTheFileKept) {
  ASSERT_TRUE(store_.WriteOption(kOptLanguage, "Deutsch"));
  const std::string before = FileBytes();
  EXPECT_FALSE(store_.WriteOption(kOptLanguage, OptionValue(std::string("a\0b", 3))));
  EXPECT_FALSE(
      store_.WriteOption(kOptUpdateLast, OptionValue(OptionDate(year(2024), month(2), day(30)))));
  EXPECT_FALSE(
      store_.WriteOption(kOptUpdateLast, OptionValue(OptionDate(year(12345), month(1), day(1)))));
  EXPECT_EQ(FileBytes(), before);
}

TEST_F(OptionsStoreTest, EveryReadAndWriteIsOneIndivisibleFileOperation) {
  // Each thread owns one option and writes it over and over while others read. Without the
  // options lock a read-modify-write of one thread overwrites another's element, and a reader
  // may see a partly written file.
  constexpr int kRounds = 40;
  // Each thread reads back its own round right after writing it. After the joins, every option
  // must hold 40, the last round.
  const Option owned[] = {kOptMainLeft, kOptMainTop, kOptFTPLeft, kOptFTPTop};
  std::vector<std::thread> threads;
  for (const Option option : owned) {
    threads.emplace_back([this, option] {
      for (int round = 1; round <= kRounds; ++round) {
        EXPECT_TRUE(store_.WriteOption(option, OptionValue(round)));
        EXPECT_EQ(store_.ReadInt(option), round);
      }
    });
  }
  for (auto& thread : threads)
    thread.join();
  for (const Option option : owned)
    EXPECT_EQ(store_.ReadInt(option), kRounds);
  EXPECT_EQ(log_.Messages(), std::vector<std::string>{});
}

// Two programs on one data folder (here two stores, each with its own lock and file
// handles) write options at the same time, each a different half of the text options:
// neither write may undo the other's.
TEST_F(OptionsStoreTest, TwoWritersOfDifferentOptionsLoseNothing) {
  // Only non-secret text options take the "written N" texts. With at least 20 of them, each store
  // gets ten or more writes to interleave: the first store takes the even indices and the other
  // the odd ones.
  std::vector<int> numbers;
  for (const OptionInfo& info : AllOptions())
    if (info.type == OptionType::kText && !info.secret) numbers.push_back(info.number);
  ASSERT_GE(numbers.size(), 20u);
  OptionsStore other(DataFolder(), [this] { return today_; });
  const auto writeEvery = [&](OptionsStore& store, std::size_t first) {
    for (std::size_t i = first; i < numbers.size(); i += 2)
      EXPECT_TRUE(
          store.WriteOption(numbers[i], OptionValue("written " + std::to_string(numbers[i]))));
  };
  std::thread firstWriter([&] { writeEvery(store_, 0); });
  std::thread secondWriter([&] { writeEvery(other, 1); });
  firstWriter.join();
  secondWriter.join();
  // Read through the first store, every option must hold its writer's text, whichever store wrote
  // it.
  for (const int number : numbers) {
    SCOPED_TRACE(number);
    EXPECT_EQ(store_.ReadOption(number), OptionValue("written " + std::to_string(number)));
  }
}

}  // namespace
}  // namespace qrv
