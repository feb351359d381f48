// Task-manager items: parsing and writing their item lines.
#include "core/tools/task_items.h"

#include <charconv>
#include <cmath>

#include "core/session/command_message.h"
#include "core/session/command_messages.h"
#include "core/wire/delimited_text.h"

namespace qrv {
namespace {

// Every byte up to and including the blank counts as white space, control characters too. The
// unsigned cast keeps bytes above 127 from comparing as negative, so they are kept.
std::string Trimmed(std::string_view text) {
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ')
    text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ')
    text.remove_suffix(1);
  return std::string(text);
}

// ASCII case folding only; every other byte must match exactly.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// A missing field reads as empty text, as a looked-up value always has.
std::string TextOf(const std::vector<std::string>& fields, std::string_view name) {
  return FieldValue(fields, name).value_or(std::string());
}

void LoadNumber(const std::vector<std::string>& fields, std::string_view name,
                std::uint32_t& value) {
  // A missing or unparsable value leaves the member as it was, which is zero for the fresh items
  // ReadList makes.
  if (const auto parsed = ParseItemNumber(TextOf(fields, name))) value = *parsed;
}

// No quoting here: a ";" or a quote in the value is dealt with when JoinItemLine joins the fields.
std::string Field(std::string_view name, std::string_view value) {
  return std::string(name) + "=" + std::string(value);
}

template <typename Info>
std::vector<Info> ReadList(std::span<const std::uint8_t> payload,
                           const platform::AnsiCodePage& codePage) {
  std::vector<Info> items;
  for (const std::string& line : ReadStringList(payload, codePage)) {
    // Each line gets a fresh item, so nothing carries over from the line before, and a line with
    // no fields still adds an item with default values.
    Info info;
    info.LoadInfo(SplitItemLine(line));
    items.push_back(std::move(info));
  }
  return items;
}

}  // namespace

std::vector<std::string> SplitItemLine(std::string_view line) {
  return SplitDelimitedText(line, ';');
}

std::string JoinItemLine(const std::vector<std::string>& fields) {
  return JoinDelimitedText(fields, ';');
}

std::optional<std::string> FieldValue(const std::vector<std::string>& fields,
                                      std::string_view name) {
  for (const std::string& field : fields) {
    // A field without "=" is skipped. The name is everything before the first "=", so "a=b=c"
    // gives "b=c" for "a".
    const std::size_t equals = field.find('=');
    if (equals == std::string::npos) continue;
    if (EqualsIgnoringCase(std::string_view(field).substr(0, equals), name)) {
      return field.substr(equals + 1);
    }
  }
  return std::nullopt;
}

std::optional<std::uint32_t> ParseItemNumber(std::string_view text) noexcept {
  const std::string trimmed = Trimmed(text);
  std::int64_t value = 0;
  const char* first = trimmed.data();
  const char* last = trimmed.data() + trimmed.size();
  // from_chars accepts no "+", so one is stepped over here. Parsing into 64 bits lets the range
  // test below see values of both signs.
  if (first != last && *first == '+') ++first;
  const auto [end, error] = std::from_chars(first, last, value);
  // end != last rejects trailing text: "12x" fails, while " 12 " passes because it was trimmed
  // first.
  if (trimmed.empty() || error != std::errc() || end != last) return std::nullopt;
  // Negative values down to -2^31 wrap into the upper half: "-1" gives 4294967295 and
  // "-2147483648" gives 2147483648.
  if (value < -2147483648LL || value > 4294967295LL) return std::nullopt;
  return static_cast<std::uint32_t>(value);
}

std::optional<double> ParseItemFraction(std::string_view text) noexcept {
  const std::string trimmed = Trimmed(text);
  double value = 0;
  const char* first = trimmed.data();
  const char* last = trimmed.data() + trimmed.size();
  if (first != last && *first == '+') ++first;
  // The fixed format allows no exponent, so "1e3" stops at "e" and fails the end test. A value
  // beyond double's range comes back as an error.
  const auto [end, error] = std::from_chars(first, last, value, std::chars_format::fixed);
  if (trimmed.empty() || error != std::errc() || end != last || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

void TProcessInfo::LoadInfo(const std::vector<std::string>& AList) {
  // Returning before any assignment keeps every member as it was. A non-empty list resets any text
  // member missing from it to empty.
  if (AList.empty()) return;
  FName = TextOf(AList, "name");
  FPath = TextOf(AList, "path");
  FUser = TextOf(AList, "user");
  FDomain = TextOf(AList, "domain");
  LoadNumber(AList, "id", FProcessId);
  LoadNumber(AList, "session_id", FSessionId);
  // Like the numbers, cpu_usage keeps its value when it is absent or does not parse.
  if (const auto usage = ParseItemFraction(TextOf(AList, "cpu_usage"))) FCpuUsage = *usage;
}

std::vector<std::string> TProcessInfo::SaveInfo() const {
  char usage[32];
  // Written with one decimal and "." whatever the locale, so 12.34 becomes "12.3". Only the
  // characters up to result.ptr are used.
  const auto result =
      std::to_chars(usage, usage + sizeof usage, FCpuUsage, std::chars_format::fixed, 1);
  return {Field("name", FName),
          Field("path", FPath),
          Field("domain", FDomain),
          Field("id", std::to_string(FProcessId)),
          Field("session_id", std::to_string(FSessionId)),
          Field("cpu_usage", std::string_view(usage, result.ptr - usage)),
          Field("user", FUser)};
}

void TWindowInfo::LoadInfo(const std::vector<std::string>& AList) {
  if (AList.empty()) return;
  FName = TextOf(AList, "caption");
  LoadNumber(AList, "handle", FHandle);
  // Any non-blank value counts, so "0" sets it as well. Only a missing or blank field leaves it
  // false.
  FForeground = !Trimmed(TextOf(AList, "foreground")).empty();
}

std::vector<std::string> TWindowInfo::SaveInfo() const {
  std::vector<std::string> fields = {Field("caption", FName),
                                     Field("handle", std::to_string(FHandle))};
  // Written only when set; an absent field reads back as false.
  if (FForeground) fields.push_back(Field("foreground", "1"));
  return fields;
}

void TServiceInfo::LoadInfo(const std::vector<std::string>& AList) {
  if (AList.empty()) return;
  FName = Trimmed(TextOf(AList, "name"));
  FDisplayName = Trimmed(TextOf(AList, "display_name"));
  FDescription = Trimmed(TextOf(AList, "description"));
  LoadNumber(AList, "state", FState);
}

std::vector<std::string> TServiceInfo::SaveInfo() const {
  return {Field("name", FName), Field("display_name", FDisplayName),
          Field("state", std::to_string(FState)), Field("description", FDescription)};
}

// An exact, case-sensitive comparison.
TaskListPage TaskListPageOf(std::string_view firstItem) noexcept {
  if (firstItem == kWindowListName) return TaskListPage::kWindows;
  if (firstItem == kServiceListName) return TaskListPage::kServices;
  return TaskListPage::kProcesses;
}

std::string_view ServiceStateKey(std::uint32_t state) noexcept {
  switch (state) {
    case 1:
      return "fm_tm_serv_state_stoped";
    case 2:
      return "fm_tm_serv_state_start";
    case 3:
      return "fm_tm_serv_state_stop";
    case 4:
      return "fm_tm_serv_state_running";
    case 5:
      return "fm_tm_serv_state_continue";
    case 6:
      return "fm_tm_serv_state_pause";
    case 7:
      return "fm_tm_serv_state_paused";
    default:
      return "fm_tm_serv_state_unknown";
  }
}

std::vector<TProcessInfo> ReadProcessList(std::span<const std::uint8_t> payload,
                                          const platform::AnsiCodePage& codePage) {
  return ReadList<TProcessInfo>(payload, codePage);
}

std::vector<TWindowInfo> ReadWindowList(std::span<const std::uint8_t> payload,
                                        const platform::AnsiCodePage& codePage) {
  return ReadList<TWindowInfo>(payload, codePage);
}

std::vector<TServiceInfo> ReadServiceList(std::span<const std::uint8_t> payload,
                                          const platform::AnsiCodePage& codePage) {
  return ReadList<TServiceInfo>(payload, codePage);
}

}  // namespace qrv
