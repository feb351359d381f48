// TQRVFile: one file, folder, drive or parent entry, the common currency of the file manager,
// the copy engine and the file-transfer session, with its one-line ";"-delimited text form.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/date_time.h"

namespace qrv {

// Kinds of entry (FItemType). A drive entry carries its drive kind instead.
inline constexpr std::int32_t kItemFile = -1;
inline constexpr std::int32_t kItemFolder = -2;
inline constexpr std::int32_t kItemParent = -3;  // "..", heading every folder listing
inline constexpr std::int32_t kItemRemovableDrive = 2;
inline constexpr std::int32_t kItemFixedDrive = 3;
inline constexpr std::int32_t kItemOpticalDrive = 5;

inline constexpr std::string_view kParentEntryName = "..";

class TQRVFile {
 public:
  std::string FFileName;         // full path; for a drive its root ("C:\", "/")
  std::string FOldFileName;      // during a copy: the source path, while FFileName is the target
  std::int64_t FSize = 0;        // bytes; 0 for folders and drives
  std::int32_t FIconIndex = -1;  // the file manager's icon; never transmitted
  std::int32_t FItemType = kItemFile;
  std::string FAttr;         // "R", "H", "S", "A" in this order, each when set
  std::string FDescription;  // the file manager's type text; never transmitted
  DateTime FModifDate;       // last write (UTC)
  DateTime FCreateDate;      // creation (UTC)

  bool IsFile() const noexcept { return FItemType == kItemFile; }
  bool IsFolder() const noexcept { return FItemType == kItemFolder; }

  // Writes the entry's dates onto the local file FFileName names (a trailing delimiter
  // removed): a zero date is first replaced by the current time; the last-write time is set
  // from FModifDate (the system cannot set a creation time). Folders, and files that cannot
  // be opened for writing, keep the times they have; nothing is reported.
  void SetTime();
};

// The attribute letters for the attributes that are set.
std::string AttributeLetters(bool readOnly, bool hidden, bool system, bool archive);

// A date field of the text form: at most 15 significant digits, "." as the decimal separator,
// no trailing zeros, zero as "0" (40179.5208333333).
std::string FormatDateField(DateTime date);
// Reads a date field; nullopt unless the whole field is a finite number.
std::optional<DateTime> ParseDateField(std::string_view field);

// The text form: FileName;Size;ItemType;Attr;ModifDate;CreateDate, each field quoted (inner
// quotes doubled) when it holds a character with code 0 to 32, a double quote or ";".
std::string SerializeFile(const TQRVFile& entry);

// Reads the text form; nullopt when fewer than six fields are present or a number does not
// parse. Fields after the sixth are ignored.
std::optional<TQRVFile> UnserializeFile(std::string_view text);

}  // namespace qrv
