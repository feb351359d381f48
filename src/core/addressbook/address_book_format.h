// The address book's XML elements: one "group" and one "connection" element, read and
// written field by field in the file's fixed order.
#pragma once

#include <pugixml.hpp>

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "core/addressbook/connection.h"
#include "core/addressbook/group.h"

namespace qrv {

class PasswordCipher;

// Names of the file and of its elements, exactly as the file uses them.
inline constexpr std::string_view kAddressBookFileName = "connections_3.4.xml";
// The name earlier versions used; read when the new file does not exist, never written.
inline constexpr std::string_view kOldAddressBookFileName = "connections_3.xml";
inline constexpr std::string_view kAddressBookRootName = "address_book";
inline constexpr const char* kGroupsElement = "groups";
inline constexpr const char* kGroupElement = "group";
inline constexpr const char* kConnectionsElement = "connections";
inline constexpr const char* kConnectionElement = "connection";
inline constexpr const char* kParentGroupIdAttribute = "parent_group_id";
inline constexpr const char* kGroupIdAttribute = "id";
inline constexpr const char* kGroupCaptionElement = "caption";
inline constexpr const char* kInternalIdElement = "InternalID";

// Each entry takes about 3 KB of the UTF-16 file, so this allows some 80,000 entries; a
// larger file is rejected before anything is allocated for it.
inline constexpr std::size_t kMaxAddressBookFileSize = 256u << 20;

// Files whose root "version" is lower than this (or missing) come from versions whose
// records this reader does not know.
inline constexpr int kMinAddressBookVersion = 3100;

// The child elements of "connection", in the order the writer puts them.
std::span<const std::string_view> ConnectionElementNames() noexcept;

// Reads a "connection" element into a new record: the defaults of a new record (no option
// defaults) for every element that is missing or whose text does not convert, a new
// FConnectionID, flag bit 8 cleared, not connected and not logged on. Elements are looked
// up by name; when one occurs twice the first counts. "Pwd" is kept as stored, "Flags"
// goes through SetFlags, "UseCascadeConnect" through SetUseCascadeConnect (before
// "CascadeHost" is read), "blank_screen_text" and "rdp_password" are Base64 of UTF-16LE
// text. "InternalID" is trimmed, and a blank one is replaced by a new identity. FPort 0
// becomes defaultPort. Never throws for any content.
std::shared_ptr<TQRVConnection> ReadConnectionElement(
    const pugi::xml_node& element, const std::shared_ptr<const PasswordCipher>& cipher,
    int defaultPort);

// The trimmed text of the element's "InternalID" child; empty when it has none.
std::string ConnectionElementInternalId(const pugi::xml_node& element);

// Appends the record's "connection" element to xml (UTF-8 text): the
// "parent_group_id" attribute (also when empty), then every stored field in the file's
// order. Booleans are "true" or "false", numbers decimal; an empty text is an empty element.
void AppendConnectionElement(std::string& xml, const TQRVConnection& record);

// A group from a "group" element; null when its "id" is missing or blank (such an element
// is skipped; its connections keep a parent that no group has).
std::shared_ptr<TQRVGroup> ReadGroupElement(const pugi::xml_node& element);

// Appends <group id=".." parent_group_id=".."><caption>..</caption></group> to xml (UTF-8
// text).
void AppendGroupElement(std::string& xml, const TQRVGroup& group);

}  // namespace qrv
