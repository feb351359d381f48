// Lists of remembered account names.
#include "core/session/account_names.h"

#include <algorithm>
#include <vector>

#include "core/wire/delimited_text.h"

namespace qrv {
namespace {

char LowerAscii(char c) {
  // Only A to Z are folded to lower case. Other bytes, including non-ASCII letters, must match
  // exactly.
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameName(std::string_view a, std::string_view b) {
  // std::equal with both ranges also requires equal length, so "adm" does not match "admin".
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char x, char y) { return LowerAscii(x) == LowerAscii(y); });
}

}  // namespace

std::string RememberAccountName(std::string_view commaText, std::string_view name) {
  std::vector<std::string> names = FromCommaText(commaText);
  const bool known = std::any_of(names.begin(), names.end(),
                                 [&](const std::string& n) { return SameName(n, name); });
  // The spelling already in the list is kept, so adding "ADMIN" to "admin" changes nothing. The
  // list is still rewritten through ToCommaText.
  if (!name.empty() && !known) names.emplace_back(name);
  return ToCommaText(names);
}

}  // namespace qrv
