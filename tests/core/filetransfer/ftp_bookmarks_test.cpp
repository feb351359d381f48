// The hot list's stored form in option 68 and the rules for adding, removing and saving
// bookmarks: paths keep their case but compare without it.
#include "core/filetransfer/ftp_bookmarks.h"

#include <gtest/gtest.h>

#include "core/addressbook/option_table.h"
#include "core/addressbook/options_store.h"
#include "support/temp_folder.h"

namespace qrv {
namespace {

// Flattens each bookmark to caption, arrow, path, so one vector comparison checks both order and
// letter case.
std::vector<std::string> Describe(const FtpBookmarks& bookmarks) {
  std::vector<std::string> lines;
  for (const TFtpBookmark& bookmark : bookmarks)
    lines.push_back(bookmark.FCaption + " -> " + bookmark.FPath);
  return lines;
}

// The stored text is comma-separated title=path pairs, and a pair is quoted when it holds a blank,
// comma or quote. Each pair splits at its first =, so a path may hold = and, inside quotes, a
// comma. Title and path are trimmed, and a pair with a blank side or no = is dropped.
TEST(FtpBookmarksTest, ReadsTheCommaTextOfPairs) {
  const struct {
    const char* name;
    const char* text;
    std::vector<std::string> bookmarks;
  } cases[] = {
      {"empty", "", {}},
      {"two in stored order",
       "Logs=/var/Log/,\"My data=C:\\My Data\\\"",
       {"Logs -> /var/Log/", "My data -> C:\\My Data\\"}},
      {"lower-cased paths of older lists", "data=c:\\data\\", {"data -> c:\\data\\"}},
      {"blank title or path left out",
       "=/srv/,\" =/srv/\",Blank path=,\"Blank path= \",Kept=/srv/",
       {"Kept -> /srv/"}},
      {"no pair at all left out", "/srv/,Kept=/srv/", {"Kept -> /srv/"}},
      {"blanks around title and path trimmed",
       "\" Docs = /home/Ann/Docs/ \"",
       {"Docs -> /home/Ann/Docs/"}},
      {"a path holding = and a comma", "\"Odd=/srv/a=b,c/\"", {"Odd -> /srv/a=b,c/"}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Describe(ParseFtpBookmarks(c.text)), c.bookmarks) << c.name;
}

// The initializers give the path first and the caption second.
TEST(FtpBookmarksTest, WritesWhatItReadsBackInCaseAndOrder) {
  const FtpBookmarks bookmarks{{"/home/Ann/Mixed Case/", "Ann's \"work\""},
                               {"C:\\Program Files\\", "Programs"},
                               {"/srv/a,b/", "Comma"}};
  const std::string text = FtpBookmarksText(bookmarks);
  EXPECT_EQ(text,
            "\"Ann's \"\"work\"\"=/home/Ann/Mixed Case/\",\"Programs=C:\\Program Files\\\","
            "\"Comma=/srv/a,b/\"");
  // Reading the written text gives back the same bookmarks in the same order and case.
  EXPECT_EQ(Describe(ParseFtpBookmarks(text)), Describe(bookmarks));
}

TEST(FtpBookmarksTest, OptionSixtyEightHoldsTheList) {
  testing::TempFolder folder;
  OptionsStore options(folder.Path());
  EXPECT_TRUE(ReadFtpBookmarks(&options).empty());
  FtpBookmarks bookmarks;
  // The title is trimmed and a / is added to the path before saving, as the stored text below
  // shows.
  AddFtpBookmark(bookmarks, " Projects ", "/home/Ann/Projects");
  ASSERT_TRUE(WriteFtpBookmarks(&options, bookmarks));
  EXPECT_EQ(options.ReadText(kOptFtpBookmarks), "Projects=/home/Ann/Projects/");
  EXPECT_EQ(Describe(ReadFtpBookmarks(&options)), Describe(bookmarks));

  // Without a store the list is empty and nothing is saved.
  EXPECT_TRUE(ReadFtpBookmarks(nullptr).empty());
  EXPECT_FALSE(WriteFtpBookmarks(nullptr, bookmarks));
}

// Adding trims title and path, keeps the path's case, and appends a delimiter of the path's own
// style when one is missing. D: takes a backslash, and a root / stays as it is. A blank title or
// path adds nothing, and = in a title becomes -.
TEST(FtpBookmarksTest, AddingKeepsTheCaseAndAppendsTheDelimiter) {
  const struct {
    const char* title;
    const char* path;
    const char* added;  // nullptr: nothing added
  } cases[] = {
      {" Data ", " /srv/Data ", "Data -> /srv/Data/"},
      {"Root", "/", "Root -> /"},
      {"Drive", "D:", "Drive -> D:\\"},
      {"Windows", "C:\\Users\\Ann", "Windows -> C:\\Users\\Ann\\"},
      {"Has one", "C:\\Users\\", "Has one -> C:\\Users\\"},
      {"  ", "/srv/", nullptr},
      {"No path", " ", nullptr},
      // A title's "=" would end it in the stored pair and move the rest into the path.
      {"a=b", "/srv/x", "a-b -> /srv/x/"},
  };
  for (const auto& c : cases) {
    FtpBookmarks bookmarks;
    AddFtpBookmark(bookmarks, c.title, c.path);
    const std::vector<std::string> expected =
        c.added ? std::vector<std::string>{c.added} : std::vector<std::string>{};
    EXPECT_EQ(Describe(bookmarks), expected) << c.title << " / " << c.path;
  }
}

// The stored paths are lower-case, yet upper- and mixed-case forms still match, with or without a
// trailing delimiter or surrounding blanks. A sub-folder, a shorter prefix, a longer name and an
// empty or blank path do not match.
TEST(FtpBookmarksTest, PathsCompareWithoutCaseBlanksOrTrailingDelimiter) {
  const FtpBookmarks bookmarks = ParseFtpBookmarks("data=c:\\data\\,Ann=/home/Ann/");
  const struct {
    const char* path;
    bool bookmarked;
  } cases[] = {
      {"C:\\DATA", true},  {"c:\\data\\", true},   {"  C:\\Data\\  ", true},
      {"/home/ann", true}, {"/HOME/ANN/", true},   {"C:\\data\\sub\\", false},
      {"C:\\dat", false},  {"/home/Ann2/", false}, {"", false},
      {"   ", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(IsBookmarked(bookmarks, c.path), c.bookmarked) << '"' << c.path << '"';
  EXPECT_TRUE(SameBookmarkPath("/srv/Data", "/srv/data/"));
  EXPECT_FALSE(SameBookmarkPath("/srv/Data", "/srv/Data2"));
}

TEST(FtpBookmarksTest, RemovingTakesEveryBookmarkOfThePath) {
  FtpBookmarks bookmarks =
      ParseFtpBookmarks("One=/srv/Data/,Other=/srv/other/,Two=/srv/data/,Three=/SRV/DATA");
  // Three of the four stored paths differ from the given one only in case or trailing delimiter,
  // so all three go and the count says so; a path with no match removes nothing and returns 0.
  EXPECT_EQ(RemoveFtpBookmarks(bookmarks, " /srv/Data "), 3u);
  EXPECT_EQ(Describe(bookmarks), std::vector<std::string>{"Other -> /srv/other/"});
  EXPECT_EQ(RemoveFtpBookmarks(bookmarks, "/srv/none/"), 0u);
  EXPECT_EQ(bookmarks.size(), 1u);
}

// Rows are taken in order, and a duplicate is judged only against rows already kept. So the first
// usable row of a folder wins, and a later row is still kept when the earlier row of its path was
// dropped.
TEST(FtpBookmarksTest, TheConfiguredRowsAreSavedByTheRule) {
  const FtpBookmarks rows{
      {"/srv/Data", " Data "},       // kept: title trimmed, delimiter added, case kept
      {"/srv/other/", ""},           // blank title: dropped
      {"  ", "No path"},             // blank path: dropped
      {"/SRV/DATA/", "Again"},       // the same folder as the first row: dropped
      {"C:\\Users\\", "Users"},      // kept
      {"c:\\users", "Users again"},  // the same folder as the row before: dropped
      {"/srv/other", "Other"},       // kept: the earlier row of this path was dropped
  };
  EXPECT_EQ(Describe(BookmarksFromRows(rows)),
            (std::vector<std::string>{"Data -> /srv/Data/", "Users -> C:\\Users\\",
                                      "Other -> /srv/other/"}));
}

}  // namespace
}  // namespace qrv
