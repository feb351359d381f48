// Delimited text: a list of strings joined into one line with a delimiter and double quotes,
// as comma text (",") and as the ";"-separated text of file entries and task-manager items.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qrv {

// Joins the items with the delimiter. An item holding a character with code 0..32, a double
// quote or the delimiter is enclosed in double quotes, each inner double quote doubled; any
// other item is written as it is, an empty one as nothing. An empty list is the empty string;
// a list of one empty item is "" (two double quotes), which keeps it apart from no items.
// Text is UTF-8 and bytes from 0x80 up are never special.
std::string JoinDelimitedText(const std::vector<std::string>& items, char delimiter);

// The reverse of JoinDelimitedText, and lenient as readers of such text have always been:
// characters with codes 1..32 around a field are skipped; a field beginning with a double
// quote runs to its closing quote (a doubled quote stands for one; a quote that is never
// closed takes the rest of the text); any other field runs up to the next delimiter or
// character with code 1..32, so unquoted blanks separate items too. A delimiter that is the
// very last character yields a final empty item; empty text yields no items.
std::vector<std::string> SplitDelimitedText(std::string_view text, char delimiter);

inline std::string ToCommaText(const std::vector<std::string>& items) {
  return JoinDelimitedText(items, ',');
}
inline std::vector<std::string> FromCommaText(std::string_view text) {
  return SplitDelimitedText(text, ',');
}

}  // namespace qrv
