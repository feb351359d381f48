// How the address-book commands show entries and groups, as text and as JSON. Passwords
// are never shown: only whether one is saved.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "cli/json_value.h"

namespace qrv {
class TQRVConnection;
class TQRVConnectionManager;
class TQRVGroup;
}  // namespace qrv

namespace qrv::cli {

// The text with control characters (line ends, escape sequences of a hostile file) shown as
// "?", so that a caption cannot break a table or drive the terminal.
std::string Printable(std::string_view text);

// The captions of the group and its parents, outermost first, joined by " / "; empty for
// the top level. A group that does not exist shows as its ID.
std::string GroupPath(const TQRVConnectionManager& addressBook, const std::string& groupId);

// An entry's identity, caption, address and group; with details, every stored setting.
JsonValue EntryJson(const TQRVConnectionManager& addressBook, const TQRVConnection& record,
                    bool details);
JsonValue GroupJson(const TQRVConnectionManager& addressBook, const TQRVGroup& group);

// "name: value" lines of every stored setting of an entry, for "book show".
std::vector<std::string> EntryTextLines(const TQRVConnectionManager& addressBook,
                                        const TQRVConnection& record);

// Rows of cells as columns separated by two spaces, each as wide as its widest cell
// (counted in characters, not bytes); the last column is not padded.
std::vector<std::string> FormatTable(const std::vector<std::vector<std::string>>& rows);

}  // namespace qrv::cli
