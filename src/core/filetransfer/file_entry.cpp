// The file entry record and its text form.
#include "core/filetransfer/file_entry.h"

#include <charconv>
#include <cmath>
#include <vector>

#include "core/platform/file_status.h"
#include "core/wire/delimited_text.h"

namespace qrv {
namespace {

// Separates the six fields of the text form.
constexpr char kFieldDelimiter = ';';
constexpr std::size_t kFieldCount = 6;
// Significant digits of a date field: what a double holds reliably.
constexpr int kDateDigits = 15;

// The whole field must be a number. "12x", an empty field and a value out of range for T all give
// nullopt.
template <typename T>
std::optional<T> ParseInteger(std::string_view field) {
  T value{};
  const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
  if (error != std::errc() || end != field.data() + field.size()) return std::nullopt;
  return value;
}

}  // namespace

// The letters always come in R, H, S, A order. Read-only plus archive gives "RA".
std::string AttributeLetters(bool readOnly, bool hidden, bool system, bool archive) {
  std::string letters;
  if (readOnly) letters += 'R';
  if (hidden) letters += 'H';
  if (system) letters += 'S';
  if (archive) letters += 'A';
  return letters;
}

std::string FormatDateField(DateTime date) {
  const double days = date.Days();
  // Zero and non-finite day counts are both written as "0".
  if (days == 0.0 || !std::isfinite(days)) return "0";
  char text[64];
  // The general format with 15 significant digits drops trailing zeros, so 40179.5 is written
  // "40179.5".
  const auto [end, error] =
      std::to_chars(text, text + sizeof text, days, std::chars_format::general, kDateDigits);
  if (error != std::errc()) return "0";
  return std::string(text, end);
}

std::optional<DateTime> ParseDateField(std::string_view field) {
  double days = 0;
  const auto [end, error] =
      std::from_chars(field.data(), field.data() + field.size(), days, std::chars_format::general);
  // "inf" and "nan" parse but are rejected by the finite check. "0" gives DateTime(0).
  if (error != std::errc() || end != field.data() + field.size() || !std::isfinite(days)) {
    return std::nullopt;
  }
  return DateTime(days);
}

std::string SerializeFile(const TQRVFile& entry) {
  // FOldFileName, FIconIndex and FDescription are not part of the text form.
  return JoinDelimitedText(
      {entry.FFileName, std::to_string(entry.FSize), std::to_string(entry.FItemType), entry.FAttr,
       FormatDateField(entry.FModifDate), FormatDateField(entry.FCreateDate)},
      kFieldDelimiter);
}

std::optional<TQRVFile> UnserializeFile(std::string_view text) {
  const std::vector<std::string> fields = SplitDelimitedText(text, kFieldDelimiter);
  if (fields.size() < kFieldCount) return std::nullopt;
  const auto size = ParseInteger<std::int64_t>(fields[1]);
  const auto itemType = ParseInteger<std::int32_t>(fields[2]);
  const auto modified = ParseDateField(fields[4]);
  const auto created = ParseDateField(fields[5]);
  // One unreadable number rejects the whole entry. The name and attribute fields are taken as they
  // are.
  if (!size || !itemType || !modified || !created) return std::nullopt;
  TQRVFile entry;
  entry.FFileName = fields[0];
  entry.FSize = *size;
  entry.FItemType = *itemType;
  entry.FAttr = fields[3];
  entry.FModifDate = *modified;
  entry.FCreateDate = *created;
  return entry;
}

void TQRVFile::SetTime() {
  std::string path = FFileName;
  // Strips one trailing delimiter, unless the path is a single character such as "/".
  if (path.size() > 1 && (path.back() == '/' || path.back() == '\\')) path.pop_back();
  const auto status = platform::QueryFileStatus(path);
  // A missing path and anything that is not a regular file are left untouched.
  if (!status || status->kind != platform::FileKind::kFile) return;
  // The entry itself changes: its zero dates become the current time, even when setting the time
  // later fails.
  if (FModifDate.IsZero()) FModifDate = DateTime::Now();
  if (FCreateDate.IsZero()) FCreateDate = DateTime::Now();
  // When the date has no time point, nothing is written. The result of SetLastWriteTime is
  // ignored.
  if (const auto time = FModifDate.ToTimePoint()) platform::SetLastWriteTime(path, *time);
}

}  // namespace qrv
