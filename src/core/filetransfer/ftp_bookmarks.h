// The file manager's hot list: bookmarked folders shared by the local and the remote pane
// and by every file manager window, stored in option 68 as a comma text of "title=path" pairs.
//
// Paths keep the case the user gave them (folders on Linux and on "/" servers tell "Data"
// from "data"); they are compared without regard to case, blanks around them and a trailing
// delimiter, so "C:\Data" and "c:\data\" are the same bookmark. Lists stored with lower-cased
// paths read as they are.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace qrv {

class OptionsStore;

class TFtpBookmark {
 public:
  std::string FPath;     // the folder, with its trailing delimiter
  std::string FCaption;  // the menu item's text
};

using FtpBookmarks = std::vector<TFtpBookmark>;

// The comma text's pairs in stored order; a pair whose title or path is blank after trimming,
// and an item without "=", is left out. The title ends at the first "=".
FtpBookmarks ParseFtpBookmarks(std::string_view commaText);
// The list as option 68 stores it.
std::string FtpBookmarksText(const FtpBookmarks& bookmarks);

// Option 68's list; empty without a store.
FtpBookmarks ReadFtpBookmarks(const OptionsStore* options);
// Stores the list as option 68; false without a store or when it could not be written.
bool WriteFtpBookmarks(OptionsStore* options, const FtpBookmarks& bookmarks);

// The path as a bookmark keeps it: trimmed, with the delimiter of its syntax appended unless
// it ends with one; case kept. A blank path gives "".
std::string BookmarkPath(std::string_view path);
// Whether two paths name the same bookmark (trimmed, letter case and a trailing delimiter
// ignored).
bool SameBookmarkPath(std::string_view a, std::string_view b);

bool IsBookmarked(const FtpBookmarks& bookmarks, std::string_view path);
// Appends the pair (trimmed title, any "=" in it as "-"; BookmarkPath(path)); nothing when
// either is blank.
void AddFtpBookmark(FtpBookmarks& bookmarks, std::string_view title, std::string_view path);
// Removes every bookmark of the path; the number removed.
std::size_t RemoveFtpBookmarks(FtpBookmarks& bookmarks, std::string_view path);

// The list a configuring dialog saves from its rows (Caption, Path as typed): rows whose
// title or path is blank are dropped, titles trimmed, paths as BookmarkPath makes them, and a
// row whose path names the same folder as an earlier row's is dropped.
FtpBookmarks BookmarksFromRows(const FtpBookmarks& rows);

}  // namespace qrv
