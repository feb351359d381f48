// The hot list's stored form and the rules for adding, removing and saving bookmarks.
#include "core/filetransfer/ftp_bookmarks.h"

#include <algorithm>

#include "core/addressbook/caption_compare.h"
#include "core/addressbook/option_table.h"
#include "core/addressbook/options_store.h"
#include "core/filetransfer/remote_path.h"
#include "core/wire/delimited_text.h"

namespace qrv {
namespace {

// What two paths of the same bookmark have in common.
std::string PathKey(std::string_view path) {
  // " /pub" and "/pub/" share a key because BookmarkPath trims them and adds the trailing
  // delimiter before FoldCaption folds the result.
  return FoldCaption(BookmarkPath(path));
}

}  // namespace

// Each comma-text item is split at its first "=", title first. A path may therefore hold "=", and
// "Home=/home/" gives caption "Home" and path "/home/". Items without "=", or with an empty title
// or path after trimming, are skipped. Paths are not normalized here.
FtpBookmarks ParseFtpBookmarks(std::string_view commaText) {
  FtpBookmarks bookmarks;
  for (const std::string& item : FromCommaText(commaText)) {
    const std::size_t equals = item.find('=');
    if (equals == std::string::npos) continue;
    const std::string_view title = TrimmedText(std::string_view(item).substr(0, equals));
    const std::string_view path = TrimmedText(std::string_view(item).substr(equals + 1));
    if (title.empty() || path.empty()) continue;
    bookmarks.push_back(TFtpBookmark{std::string(path), std::string(title)});
  }
  return bookmarks;
}

// Writes caption=path pairs in list order, the form that ParseFtpBookmarks reads back.
std::string FtpBookmarksText(const FtpBookmarks& bookmarks) {
  std::vector<std::string> items;
  items.reserve(bookmarks.size());
  for (const TFtpBookmark& bookmark : bookmarks)
    items.push_back(bookmark.FCaption + '=' + bookmark.FPath);
  return ToCommaText(items);
}

FtpBookmarks ReadFtpBookmarks(const OptionsStore* options) {
  // Without an options store, there are no bookmarks.
  if (options == nullptr) return {};
  return ParseFtpBookmarks(options->ReadText(kOptFtpBookmarks));
}

bool WriteFtpBookmarks(OptionsStore* options, const FtpBookmarks& bookmarks) {
  if (options == nullptr) return false;
  // Returns WriteOption's own result, and false without a store.
  return options->WriteOption(kOptFtpBookmarks, OptionValue(FtpBookmarksText(bookmarks)));
}

std::string BookmarkPath(std::string_view path) {
  const std::string_view trimmed = TrimmedText(path);
  // RemoteDelimiter chooses the delimiter from the trimmed path itself, so the added delimiter
  // matches the path's style.
  return WithTrailingDelimiter(std::string(trimmed), RemoteDelimiter(trimmed));
}

bool SameBookmarkPath(std::string_view a, std::string_view b) {
  return PathKey(a) == PathKey(b);
}

bool IsBookmarked(const FtpBookmarks& bookmarks, std::string_view path) {
  const std::string key = PathKey(path);
  // An empty key matches no bookmark.
  if (key.empty()) return false;
  return std::any_of(bookmarks.begin(), bookmarks.end(), [&key](const TFtpBookmark& bookmark) {
    return PathKey(bookmark.FPath) == key;
  });
}

void AddFtpBookmark(FtpBookmarks& bookmarks, std::string_view title, std::string_view path) {
  // The stored pair ends the title at its first "=": one in the title would move the rest of
  // the title into the path, so it is stored as "-".
  std::string trimmedTitle(TrimmedText(title));
  std::replace(trimmedTitle.begin(), trimmedTitle.end(), '=', '-');
  std::string bookmarkPath = BookmarkPath(path);
  // Duplicates are not checked here. BookmarksFromRows does that check.
  if (trimmedTitle.empty() || bookmarkPath.empty()) return;
  bookmarks.push_back(TFtpBookmark{std::move(bookmarkPath), std::move(trimmedTitle)});
}

std::size_t RemoveFtpBookmarks(FtpBookmarks& bookmarks, std::string_view path) {
  const std::string key = PathKey(path);
  // Removes every bookmark whose key equals the path's key, and returns how many went.
  return std::erase_if(
      bookmarks, [&key](const TFtpBookmark& bookmark) { return PathKey(bookmark.FPath) == key; });
}

// Keeps the first row for each path key in row order, normalizing its path. A row with an empty
// title adds nothing, so a later row with the same path can still be added.
FtpBookmarks BookmarksFromRows(const FtpBookmarks& rows) {
  FtpBookmarks bookmarks;
  for (const TFtpBookmark& row : rows)
    if (!IsBookmarked(bookmarks, row.FPath)) AddFtpBookmark(bookmarks, row.FCaption, row.FPath);
  return bookmarks;
}

}  // namespace qrv
