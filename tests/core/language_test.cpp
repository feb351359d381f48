// Choosing the language at start, switching languages, and the cache of parsed files.
#include "core/lang/language.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/lang/language_choice.h"
#include "core/lang/lng_files_manager.h"
#include "core/lang/text_messages.h"
#include "support/temp_folder.h"

namespace qrv {
namespace {

using Names = std::vector<std::string>;

// Builds the text of a language file: a [_system] section holding the identifier, then a
// [_messages] section holding the given lines. For example, LanguageFile(1033, "who=English\n")
// yields "[_system]\nlanguage_id=1033\n[_messages]\nwho=English\n". The tests choose files by that
// number.
std::string LanguageFile(int languageId, const std::string& messages) {
  return "[_system]\nlanguage_id=" + std::to_string(languageId) + "\n[_messages]\n" + messages;
}

// A program folder whose "lang" folder holds the given files.
class LanguageFolderTest : public ::testing::Test {
 protected:
  // Writes under "lang" inside the temporary folder. Language objects are built on folder_.Path(),
  // the folder above it, and are expected to look in its "lang" subfolder.
  void AddFile(const std::string& fileName, const std::string& text) {
    folder_.Write(std::filesystem::path("lang") / fileName, text);
  }
  std::filesystem::path Lang() const { return folder_.Path() / "lang"; }

  testing::TempFolder folder_;
};

// Only regular files ending in ".lng" are listed, in any letter case, by name without the
// extension. A ".txt", a ".lng.bak" and a directory named "Folder.lng" are all left out.
TEST_F(LanguageFolderTest, ListsLanguageFilesSortedByName) {
  AddFile("Russian.lng", "");
  AddFile("English.lng", "");
  AddFile("German.LNG", "");
  AddFile("notes.txt", "");
  AddFile("English.lng.bak", "");
  std::filesystem::create_directories(Lang() / "Folder.lng");
  EXPECT_EQ(ListLanguages(Lang()), (Names{"English", "German", "Russian"}));
  // A missing folder gives an empty list rather than an error.
  EXPECT_TRUE(ListLanguages(folder_.Path() / "missing").empty());
}

TEST_F(LanguageFolderTest, StartChoosesTheLanguage) {
  AddFile("English.lng", LanguageFile(1033, "who=English\n"));
  AddFile("German.lng", LanguageFile(1031, "who=German\n"));
  AddFile("Russian.lng", LanguageFile(1049, "who=Russian\n"));
  // This file's identifier is not a number, yet every case below must still start, so such a file
  // cannot stop the choice.
  AddFile("Broken.lng", "[_system]\nlanguage_id=not a number\n");
  const struct {
    const char* name;
    const char* optLanguage;
    int systemLanguageId;
    const char* chosen;
  } cases[] = {
      {"option names the language", "Russian", 1031, "Russian"},
      {"option value is trimmed", "  Russian ", 1031, "Russian"},
      {"option ignores letter case of the file name", "german", 1049, "German"},
      {"empty option: the system language's file", "", 1049, "Russian"},
      {"blank option: the system language's file", "   ", 1031, "German"},
      {"same language, other country", "", 3079, "German"},
      {"language without country", "", 0x19, "Russian"},
      {"no file for the system language", "", 1036, "English"},
      {"unknown system language", "", 0, "English"},
  };
  // The order of choice shown here: a trimmed option matched without regard to case, then the file
  // with the exact system identifier, then one with the same primary language, then English. For
  // example, 3079 is 0xC07 and German's 1031 is 0x407, and both have 0x07 in their low ten bits.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh object for each case, so nothing from an earlier Start carries over.
    Language language(folder_.Path());
    ASSERT_TRUE(language.Start(c.optLanguage, c.systemLanguageId));
    EXPECT_EQ(language.CurrentName(), c.chosen);
    EXPECT_EQ(language.Text("who"), c.chosen);
    // The file name keeps its spelling on disk ("German.lng") even when the option was "german".
    EXPECT_EQ(language.CurrentFile().filename(), std::string(c.chosen) + ".lng");
    ASSERT_NE(language.CurrentDocument(), nullptr);
  }
}

// Both files have primary language 0x07, and A-Austrian sorts first. German still wins, so every
// file is searched for the exact identifier before any primary match is tried.
TEST_F(LanguageFolderTest, ExactIdentifierWinsOverTheSameLanguageElsewhere) {
  AddFile("A-Austrian.lng", LanguageFile(3079, "who=Austrian\n"));
  AddFile("B-German.lng", LanguageFile(1031, "who=German\n"));
  Language language(folder_.Path());
  ASSERT_TRUE(language.Start("", 1031));
  EXPECT_EQ(language.Text("who"), "German");
}

// Once the option names a language, a missing file does not fall back to the system language or to
// English. "Klingon" with 1031 would otherwise reach German. A path in the option is refused even
// when it leads to German.lng.
TEST_F(LanguageFolderTest, StartFailsWhenTheChosenLanguageHasNoFile) {
  AddFile("German.lng", LanguageFile(1031, "who=German\n"));
  const struct {
    const char* name;
    const char* optLanguage;
    int systemLanguageId;
  } cases[] = {
      {"option names a missing language", "Klingon", 1031},
      {"no match and no English file", "", 1049},
      {"option holds a path", "../lang/German", 1031},
      {"option holds a Windows path", "..\\German", 1031},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Language language(folder_.Path());
    const LoadResult result = language.Start(c.optLanguage, c.systemLanguageId);
    EXPECT_EQ(result.status, LoadStatus::kNotFound);
    EXPECT_EQ(result.description, "Language file not found!");
    // A failed Start leaves no document and no messages behind.
    EXPECT_EQ(language.CurrentDocument(), nullptr);
    EXPECT_EQ(language.Messages().Count(), 0u);
  }
}

// With no "lang" folder at all, the failure message is the same one.
TEST_F(LanguageFolderTest, StartFailsWithoutALanguageFolder) {
  Language language(folder_.Path());
  EXPECT_EQ(language.Start("", 1033).description, "Language file not found!");
}

// Switch writes the new file's texts over the old ones. Keys the new file lacks keep their earlier
// text, and switching back overwrites "shared" again.
TEST_F(LanguageFolderTest, SwitchingKeepsTextsTheNewLanguageLacks) {
  AddFile("English.lng", LanguageFile(1033, "shared=Hello\nonly_english=Kept\n"));
  AddFile("German.lng", LanguageFile(1031, "shared=Hallo\n"));
  Language language(folder_.Path());
  ASSERT_TRUE(language.Start("", 1033));
  ASSERT_TRUE(language.Switch("German"));
  EXPECT_EQ(language.CurrentName(), "German");
  EXPECT_EQ(language.Text("shared"), "Hallo");
  EXPECT_EQ(language.Text("only_english"), "Kept");
  ASSERT_TRUE(language.Switch("English"));
  EXPECT_EQ(language.Text("shared"), "Hello");
}

// Started in a language whose file lacks a text, the English one stands in: a message never
// comes out empty.
TEST_F(LanguageFolderTest, ATextTheLanguageLacksIsTheEnglishOne) {
  AddFile("English.lng", LanguageFile(1033, "shared=Hello\nonly_english=Kept\n"));
  AddFile("German.lng", LanguageFile(1031, "shared=Hallo\n"));
  // "english" in lower case also checks that starting straight in English gives the same text that
  // German falls back to.
  for (const char* start : {"German", "english"}) {
    SCOPED_TRACE(start);
    Language language(folder_.Path());
    ASSERT_TRUE(language.Start(start, 0));
    EXPECT_EQ(language.Text("only_english"), "Kept");
  }
  Language language(folder_.Path());
  ASSERT_TRUE(language.Start("German", 0));
  EXPECT_EQ(language.Text("shared"), "Hallo");
}

// An unknown name and an empty name both fail. An empty name does not choose a language the way an
// empty option at Start does.
TEST_F(LanguageFolderTest, FailedSwitchLeavesTheLanguageAsItWas) {
  AddFile("English.lng", LanguageFile(1033, "shared=Hello\n"));
  Language language(folder_.Path());
  ASSERT_TRUE(language.Start("English", 0));
  // Kept in order to compare pointers afterwards, so a failed Switch must not even replace the
  // document.
  const auto document = language.CurrentDocument();
  EXPECT_EQ(language.Switch("Missing").status, LoadStatus::kNotFound);
  EXPECT_EQ(language.Switch("").status, LoadStatus::kNotFound);
  EXPECT_EQ(language.CurrentName(), "English");
  EXPECT_EQ(language.CurrentDocument(), document);
  EXPECT_EQ(language.Text("shared"), "Hello");
}

TEST_F(LanguageFolderTest, OversizedFileIsRefusedAndPassedOverWhenChoosing) {
  AddFile("English.lng", LanguageFile(1033, "who=English\n"));
  const auto huge = folder_.Write("lang/Huge.lng", LanguageFile(1031, "who=Huge\n"));
  // One byte over the limit.
  std::filesystem::resize_file(huge, kMaxLanguageFileSize + 1);  // sparse: no real disk use

  Language language(folder_.Path());
  // Huge.lng holds the exact identifier 1031 but is too large, so it is passed over, and with no
  // other German file the choice falls to English.
  ASSERT_TRUE(language.Start("", 1031));
  EXPECT_EQ(language.Text("who"), "English");
  const LoadResult result = language.Switch("Huge");
  EXPECT_EQ(result.status, LoadStatus::kTooLarge);
  // The refusal names the file in its description, and the texts already loaded stay.
  EXPECT_NE(result.description.find("Huge.lng"), std::string::npos);
  EXPECT_EQ(language.Text("who"), "English");
}

TEST_F(LanguageFolderTest, CacheParsesEachFileOnce) {
  const auto file = folder_.Write("lang/English.lng", LanguageFile(1033, "who=first\n"));
  TLngFilesManager files;
  const IniFileLoad first = files.GetMemIniFile(file);
  ASSERT_TRUE(first.result);
  // A change on disk is not seen: documents stay cached until the program ends.
  folder_.Write("lang/English.lng", LanguageFile(1033, "who=second\n"));
  // The "." makes this a different spelling of the same file. It must reach the same cache entry,
  // or CachedCount would be 2 and a fresh document with "second" would come back.
  const IniFileLoad again = files.GetMemIniFile(Lang() / "." / "English.lng");
  ASSERT_TRUE(again.result);
  EXPECT_EQ(again.document, first.document);
  EXPECT_EQ(files.CachedCount(), 1u);
}

// A failed load is not cached, so a file created afterwards is found on the next call with the
// same path.
TEST_F(LanguageFolderTest, CacheDoesNotRememberFailures) {
  const auto file = Lang() / "Later.lng";
  TLngFilesManager files;
  const IniFileLoad missing = files.GetMemIniFile(file);
  EXPECT_EQ(missing.result.status, LoadStatus::kNotFound);
  EXPECT_EQ(missing.document, nullptr);
  EXPECT_EQ(files.CachedCount(), 0u);
  folder_.Write("lang/Later.lng", LanguageFile(1033, "who=now\n"));
  const IniFileLoad found = files.GetMemIniFile(file);
  ASSERT_TRUE(found.result);
  EXPECT_EQ(found.document->ReadString("_messages", "who"), "now");
}

TEST_F(LanguageFolderTest, MessagesLoadTheNamedSectionOfACachedFile) {
  const auto file = folder_.Write(
      "lang/English.lng", LanguageFile(1033, "who=English\n") + "[Other]\nwho=Other section\n");
  TLngFilesManager files;
  TTextMessages messages;
  messages.Set("kept", "old");
  ASSERT_TRUE(messages.LoadFromFile(files, file, "_messages"));
  EXPECT_EQ(messages.Text("who"), "English");
  // The section name "other" finds "[Other]", so section names are matched without regard to case.
  // Loading merges into the texts: "kept", set by hand, survives both loads, and both loads share
  // one cached document.
  ASSERT_TRUE(messages.LoadFromFile(files, file, "other"));
  EXPECT_EQ(messages.Text("who"), "Other section");
  EXPECT_EQ(messages.Text("kept"), "old");
  EXPECT_EQ(files.CachedCount(), 1u);

  // A failed load leaves the texts from the previous load untouched.
  const LoadResult missing = messages.LoadFromFile(files, Lang() / "Missing.lng", "_messages");
  EXPECT_EQ(missing.status, LoadStatus::kNotFound);
  EXPECT_EQ(messages.Text("who"), "Other section");
}

}  // namespace
}  // namespace qrv
