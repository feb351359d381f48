// The items of the task manager's lists as the command channel carries them: one text line
// per item, name=value fields joined with ";" by the delimited-text rules (a field holding a
// blank, a control character, a double quote or ";" is quoted). The server peer writes them
// with the same functions.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/platform/ansi_code_page.h"

namespace qrv {

// The fields of one item line, "name=value" each.
std::vector<std::string> SplitItemLine(std::string_view line);
std::string JoinItemLine(const std::vector<std::string>& fields);

// The value of the first field with this name (case-insensitive): the text after the first
// "=". nullopt when no field has the name.
std::optional<std::string> FieldValue(const std::vector<std::string>& fields,
                                      std::string_view name);

class TProcessInfo {
 public:
  // An empty list leaves the object unchanged. Text fields missing from the list become
  // empty; numbers that do not parse (or are missing) keep their value.
  void LoadInfo(const std::vector<std::string>& AList);
  // The fields, for the server's replies.
  std::vector<std::string> SaveInfo() const;

  std::string FName;             // "name"
  std::string FPath;             // "path"
  std::string FDomain;           // "domain"
  std::uint32_t FProcessId = 0;  // "id"
  std::uint32_t FSessionId = 0;  // "session_id"
  double FCpuUsage = 0;          // "cpu_usage", "." as decimal separator
  std::string FUser;             // "user"
};

class TWindowInfo {
 public:
  void LoadInfo(const std::vector<std::string>& AList);
  std::vector<std::string> SaveInfo() const;

  std::string FName;          // "caption"
  bool FForeground = false;   // "foreground": set when its value is not blank
  std::uint32_t FHandle = 0;  // "handle"
};

class TServiceInfo {
 public:
  // Texts are trimmed.
  void LoadInfo(const std::vector<std::string>& AList);
  std::vector<std::string> SaveInfo() const;

  std::string FName;         // "name"
  std::string FDisplayName;  // "display_name"
  std::uint32_t FState = 0;  // "state": 1 stopped ... 7 paused
  std::string FDescription;  // "description"
};

// The task-manager page a reply fills: its first line names the list.
enum class TaskListPage : int { kProcesses = 0, kWindows = 1, kServices = 2 };
// kProcessListName, kWindowListName or kServiceListName (command_messages.h); any other
// text means the processes.
TaskListPage TaskListPageOf(std::string_view firstItem) noexcept;

// A decimal number as the item fields hold it (blanks around it allowed, a leading "-" for
// values that wrap to the upper half); nullopt when it does not parse or leaves 32 bits.
std::optional<std::uint32_t> ParseItemNumber(std::string_view text) noexcept;
// A finite decimal fraction with "." as separator; nullopt otherwise.
std::optional<double> ParseItemFraction(std::string_view text) noexcept;

// The language key of a service state: 1 "fm_tm_serv_state_stoped" ... 7
// "fm_tm_serv_state_paused", any other "fm_tm_serv_state_unknown".
std::string_view ServiceStateKey(std::uint32_t state) noexcept;

// A whole reply payload: one item per line of the text list (encoding by its mark).
std::vector<TProcessInfo> ReadProcessList(std::span<const std::uint8_t> payload,
                                          const platform::AnsiCodePage& codePage);
std::vector<TWindowInfo> ReadWindowList(std::span<const std::uint8_t> payload,
                                        const platform::AnsiCodePage& codePage);
std::vector<TServiceInfo> ReadServiceList(std::span<const std::uint8_t> payload,
                                          const platform::AnsiCodePage& codePage);

}  // namespace qrv
