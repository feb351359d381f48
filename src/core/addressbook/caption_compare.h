// Comparing the names users give entries: blanks around them do not count, nor does the
// case of letters.
#pragma once

#include <string>
#include <string_view>

namespace qrv {

// The text without the characters of codes 1..32 at either end (UTF-8 bytes never count).
std::string_view TrimmedText(std::string_view text) noexcept;

// The trimmed text with letters in lower case: ASCII, Latin-1, Latin Extended-A, Greek and
// Cyrillic capitals are folded, so "BÜRO" and "büro" name the same entry; other characters,
// and bytes that are not UTF-8, stay as they are.
std::string FoldCaption(std::string_view text);

// Whether two captions name the same entry: equal after FoldCaption.
bool SameCaption(std::string_view a, std::string_view b);

}  // namespace qrv
