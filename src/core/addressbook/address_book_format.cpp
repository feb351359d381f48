// The address book's "connection" and "group" elements: a table of the stored fields with
// their text forms, read by name and written in the table's order.
#include "core/addressbook/address_book_format.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <optional>
#include <string>

#include "core/addressbook/caption_compare.h"
#include "core/addressbook/option_value.h"
#include "core/addressbook/uid.h"
#include "core/wire/base64_digest.h"
#include "core/wire/delimited_text.h"

namespace qrv {
namespace {

using Record = TQRVConnection;

// One stored field: its element name, its text form, and how that text is read back. A
// reader returns false (leaving the field as it was) when the text does not convert.
struct ConnectionField {
  std::string_view name;
  std::string (*write)(const Record&);
  bool (*read)(Record&, std::string_view);
};

template <std::string Record::*Member>
std::string WriteText(const Record& record) {
  return record.*Member;
}
template <std::string Record::*Member>
bool ReadText(Record& record, std::string_view text) {
  record.*Member = std::string(text);
  return true;
}

template <int Record::*Member>
std::string WriteInteger(const Record& record) {
  return std::to_string(record.*Member);
}
template <int Record::*Member>
bool ReadInteger(Record& record, std::string_view text) {
  const std::optional<int> value = ParseOptionInteger(text);
  if (value) record.*Member = *value;
  return value.has_value();
}

std::string BooleanText(bool value) {
  return value ? "true" : "false";
}
template <bool Record::*Member>
std::string WriteBoolean(const Record& record) {
  return BooleanText(record.*Member);
}
template <bool Record::*Member>
bool ReadBoolean(Record& record, std::string_view text) {
  const std::optional<bool> value = ParseOptionBoolean(text);
  if (value) record.*Member = *value;
  return value.has_value();
}

// The flags are an unsigned 32-bit set written in decimal; a negative 32-bit number is read
// as the same bits, as a signed writer would have put them.
std::optional<std::uint32_t> ParseFlags(std::string_view text) {
  text = TrimmedText(text);
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error == std::errc() && end == text.data() + text.size() && !text.empty()) return value;
  if (const std::optional<int> signedValue = ParseOptionInteger(text)) {
    return static_cast<std::uint32_t>(*signedValue);
  }
  return std::nullopt;
}

std::optional<std::string> DecodeBase64Text(std::string_view text) {
  return DecodeTextBase64(TrimmedText(text));
}

// The file's order. Names are the file's own, spellings included ("AdvMouseSroll",
// "ChacheMode"). "UseCascadeConnect" comes before "CascadeHost", so switching cascading off
// while reading does not empty the host that the file names.
constexpr ConnectionField kConnectionFields[] = {
    {"Caption", WriteText<&Record::Caption>, ReadText<&Record::Caption>},
    {"PeerIP", [](const Record& r) { return r.PeerIP(); },
     [](Record& r, std::string_view t) {
       r.SetPeerIP(std::string(t));
       return true;
     }},
    {"PeerHost", WriteText<&Record::PeerHost>, ReadText<&Record::PeerHost>},
    {"Port", WriteInteger<&Record::FPort>, ReadInteger<&Record::FPort>},
    {"RenderMode", WriteInteger<&Record::RenderMode>, ReadInteger<&Record::RenderMode>},
    {"CPUUsage", WriteInteger<&Record::CPUUsage>, ReadInteger<&Record::CPUUsage>},
    {"ColorDepth", WriteInteger<&Record::ColorDepth>, ReadInteger<&Record::ColorDepth>},
    // The encrypted form, kept exactly as stored: it is only ever decrypted for a logon.
    {"Pwd", [](const Record& r) { return r.CryptedPassword(); },
     [](Record& r, std::string_view t) {
       r.SetCryptedPassword(std::string(t));
       return true;
     }},
    {"AdvMouseSroll", WriteBoolean<&Record::FAdvMouseScroll>,
     ReadBoolean<&Record::FAdvMouseScroll>},
    {"ConstProportions", WriteBoolean<&Record::ConstProportions>,
     ReadBoolean<&Record::ConstProportions>},
    {"SavePass", WriteBoolean<&Record::SavePassword>, ReadBoolean<&Record::SavePassword>},
    {"AutoLogin", WriteBoolean<&Record::AutoLogin>, ReadBoolean<&Record::AutoLogin>},
    {"Flags", [](const Record& r) { return std::to_string(r.Flags()); },
     [](Record& r, std::string_view t) {
       const std::optional<std::uint32_t> flags = ParseFlags(t);
       if (flags) r.SetFlags(*flags);
       return flags.has_value();
     }},
    {"ChacheMode", WriteInteger<&Record::FChacheMode>, ReadInteger<&Record::FChacheMode>},
    {"LocalCursorMode", WriteInteger<&Record::FLocalCursorMode>,
     ReadInteger<&Record::FLocalCursorMode>},
    {"RemoteCursorMode", WriteInteger<&Record::FRemoteCursorMode>,
     ReadInteger<&Record::FRemoteCursorMode>},
    {"UseCascadeConnect", [](const Record& r) { return BooleanText(r.UseCascadeConnect()); },
     [](Record& r, std::string_view t) {
       const std::optional<bool> use = ParseOptionBoolean(t);
       if (use) r.SetUseCascadeConnect(*use);
       return use.has_value();
     }},
    {"CascadeHost", WriteText<&Record::FCascadeHost>, ReadText<&Record::FCascadeHost>},
    // Cascade routes and the network map find entries by this identity; blanks around it
    // would make those look-ups miss.
    {"InternalID", [](const Record& r) { return std::string(TrimmedText(r.FInternalID)); },
     [](Record& r, std::string_view t) {
       r.FInternalID = std::string(TrimmedText(t));
       return true;
     }},
    {"LoginList", WriteText<&Record::FLoginList>, ReadText<&Record::FLoginList>},
    {"DomainList", WriteText<&Record::FDomainList>, ReadText<&Record::FDomainList>},
    {"blank_screen_text",
     [](const Record& r) { return EncodeTextBase64(ToCommaText(r.FBlankScreenList)); },
     [](Record& r, std::string_view t) {
       const std::optional<std::string> commaText = DecodeBase64Text(t);
       if (commaText) r.FBlankScreenList = FromCommaText(*commaText);
       return commaText.has_value();
     }},
    {"fps", WriteInteger<&Record::FFPS>, ReadInteger<&Record::FFPS>},
    {"allow_callback", WriteBoolean<&Record::FAllowCallback>, ReadBoolean<&Record::FAllowCallback>},
    {"mac", [](const Record& r) { return r.MAC(); },
     [](Record& r, std::string_view t) {
       r.SetMAC(std::string(t));
       return true;
     }},
    {"lock_on_disconnect", WriteBoolean<&Record::FLockOnDisconnect>,
     ReadBoolean<&Record::FLockOnDisconnect>},
    // Older files lack it; the record then keeps -1 (all monitors).
    {"display_index", WriteInteger<&Record::FDisplayIndex>, ReadInteger<&Record::FDisplayIndex>},
    {"disable_dnd", WriteBoolean<&Record::FDisableDnD>, ReadBoolean<&Record::FDisableDnD>},
    {"window_width", WriteInteger<&Record::FWindowWidth>, ReadInteger<&Record::FWindowWidth>},
    {"window_height", WriteInteger<&Record::FWindowHeight>, ReadInteger<&Record::FWindowHeight>},
    {"window_left", WriteInteger<&Record::FWindowLeft>, ReadInteger<&Record::FWindowLeft>},
    {"window_top", WriteInteger<&Record::FWindowTop>, ReadInteger<&Record::FWindowTop>},
    {"rdp_user", WriteText<&Record::FRdpUser>, ReadText<&Record::FRdpUser>},
    {"rdp_password", [](const Record& r) { return EncodeTextBase64(r.FRdpPassword); },
     [](Record& r, std::string_view t) {
       std::optional<std::string> password = DecodeBase64Text(t);
       if (password) r.FRdpPassword = std::move(*password);
       return password.has_value();
     }},
    {"rdp_save_password", WriteBoolean<&Record::FRdpSavePassword>,
     ReadBoolean<&Record::FRdpSavePassword>},
    {"rdp_screen_width", WriteInteger<&Record::FRdpScreenWidth>,
     ReadInteger<&Record::FRdpScreenWidth>},
    {"rdp_screen_height", WriteInteger<&Record::FRdpScreenHeight>,
     ReadInteger<&Record::FRdpScreenHeight>},
    {"rdp_color_mode", WriteInteger<&Record::FRdpColorMode>, ReadInteger<&Record::FRdpColorMode>},
    {"rdp_full_screen", WriteBoolean<&Record::FRdpFullScreen>,
     ReadBoolean<&Record::FRdpFullScreen>},
    {"rdp_themes", WriteBoolean<&Record::FRdpThemes>, ReadBoolean<&Record::FRdpThemes>},
    {"rdp_allow_animation", WriteBoolean<&Record::FRdpAllowAnimation>,
     ReadBoolean<&Record::FRdpAllowAnimation>},
    {"rdp_bitmap_caching", WriteBoolean<&Record::FRdpBitmapCaching>,
     ReadBoolean<&Record::FRdpBitmapCaching>},
    {"rdp_desktop_background", WriteBoolean<&Record::FRdpDesktopBackground>,
     ReadBoolean<&Record::FRdpDesktopBackground>},
    {"rdp_show_window_content", WriteBoolean<&Record::FRdpShowWindowContent>,
     ReadBoolean<&Record::FRdpShowWindowContent>},
    {"rdp_port", WriteInteger<&Record::FRdpPort>, ReadInteger<&Record::FRdpPort>},
    {"rdp_stretch", WriteBoolean<&Record::FRdpStretch>, ReadBoolean<&Record::FRdpStretch>},
};

constexpr std::size_t kFieldCount = std::size(kConnectionFields);

constexpr std::array<std::string_view, kFieldCount> MakeFieldNames() {
  std::array<std::string_view, kFieldCount> names{};
  for (std::size_t i = 0; i < kFieldCount; ++i)
    names[i] = kConnectionFields[i].name;
  return names;
}
constexpr std::array<std::string_view, kFieldCount> kFieldNames = MakeFieldNames();

// The table index of an element name; kFieldCount for a name the table does not have.
// Files list the elements in the table's order, so the index after the previous element
// is tried first; otherwise a linear search over 46 short names, compared by length first.
std::size_t FieldIndex(std::string_view name, std::size_t expected) noexcept {
  if (expected < kFieldCount && kFieldNames[expected] == name) return expected;
  for (std::size_t i = 0; i < kFieldCount; ++i) {
    if (kFieldNames[i].size() == name.size() && kFieldNames[i] == name) return i;
  }
  return kFieldCount;
}

// The text escaped as XML writers escape it: "&", "<" and ">" in texts; "&", "<" and the
// double quote in attributes; control characters as "&#NN;" (in texts except tab, LF and
// CR, which stand as they are). Everything else is copied as it is.
void AppendEscaped(std::string& xml, std::string_view text, bool attribute) {
  std::size_t plain = 0;  // start of the run not yet copied
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    std::string_view replacement;
    char reference[5] = {'&', '#', '0', '0', ';'};
    if (c == '&') {
      replacement = "&amp;";
    } else if (c == '<') {
      replacement = "&lt;";
    } else if (c == '>' && !attribute) {
      replacement = "&gt;";
    } else if (c == '"' && attribute) {
      replacement = "&quot;";
    } else if (c < 0x20 && (attribute || (c != '\t' && c != '\n' && c != '\r'))) {
      reference[2] = static_cast<char>('0' + c / 10);
      reference[3] = static_cast<char>('0' + c % 10);
      replacement = std::string_view(reference, sizeof reference);
    } else {
      continue;
    }
    xml.append(text, plain, i - plain);
    xml += replacement;
    plain = i + 1;
  }
  xml.append(text, plain, std::string_view::npos);
}

}  // namespace

constexpr const char* kCallbackAddressesElement = "callback_addresses";

std::span<const std::string_view> ConnectionElementNames() noexcept {
  return kFieldNames;
}

std::shared_ptr<TQRVConnection> ReadConnectionElement(
    const pugi::xml_node& element, const std::shared_ptr<const PasswordCipher>& cipher,
    int defaultPort) {
  auto record = TQRVConnection::Create(cipher);
  if (const pugi::xml_attribute parent = element.attribute(kParentGroupIdAttribute)) {
    record->FParentGroupId = parent.value();
  }
  // One pass over the children finds the first element of each name; the fields are then
  // read in the table's order, whatever order the file has.
  std::array<pugi::xml_node, kFieldCount> found{};
  std::size_t expected = 0;
  for (const pugi::xml_node child : element.children()) {
    if (child.type() != pugi::node_element) continue;
    const std::size_t index = FieldIndex(child.name(), expected);
    if (index < kFieldCount && !found[index]) found[index] = child;
    expected = index + 1;
  }
  for (std::size_t i = 0; i < kFieldCount; ++i) {
    if (found[i]) kConnectionFields[i].read(*record, found[i].child_value());
  }
  if (const pugi::xml_node addresses = element.child(kCallbackAddressesElement)) {
    record->FCallbackAddresses = FromCommaText(addresses.child_value());
  }
  if (record->FInternalID.empty()) record->FInternalID = GenerateUID();
  // The video overlay bit describes a session, never a stored entry.
  record->SetFlags(record->Flags() & ~static_cast<std::uint32_t>(kFlagVideoOverlay));
  record->Connected = false;
  record->LogedIn = false;
  if (record->FPort == 0) record->FPort = defaultPort;
  return record;
}

std::string ConnectionElementInternalId(const pugi::xml_node& element) {
  return std::string(TrimmedText(element.child(kInternalIdElement).child_value()));
}

void AppendConnectionElement(std::string& xml, const TQRVConnection& record) {
  xml += "<connection parent_group_id=\"";
  AppendEscaped(xml, record.FParentGroupId, true);
  xml += "\">";
  for (const ConnectionField& field : kConnectionFields) {
    const std::string text = field.write(record);
    xml += '<';
    xml += field.name;
    if (text.empty()) {
      xml += "/>";
      continue;
    }
    xml += '>';
    AppendEscaped(xml, text, false);
    xml += "</";
    xml += field.name;
    xml += '>';
  }
  // The addresses whose callback the operator accepted for the entry. Written only when there
  // are some, so entries that never called back keep exactly the elements they always had.
  if (!record.FCallbackAddresses.empty()) {
    xml += '<';
    xml += kCallbackAddressesElement;
    xml += '>';
    AppendEscaped(xml, ToCommaText(record.FCallbackAddresses), false);
    xml += "</";
    xml += kCallbackAddressesElement;
    xml += '>';
  }
  xml += "</connection>";
}

std::shared_ptr<TQRVGroup> ReadGroupElement(const pugi::xml_node& element) {
  const pugi::xml_attribute id = element.attribute(kGroupIdAttribute);
  if (!id || TrimmedText(id.value()).empty()) return nullptr;
  auto group = TQRVGroup::Create();
  group->FGroupId = id.value();
  if (const pugi::xml_attribute parent = element.attribute(kParentGroupIdAttribute)) {
    group->FParentGroupId = parent.value();
  }
  group->FCaption = element.child(kGroupCaptionElement).child_value();
  return group;
}

void AppendGroupElement(std::string& xml, const TQRVGroup& group) {
  xml += "<group id=\"";
  AppendEscaped(xml, group.FGroupId, true);
  xml += "\" parent_group_id=\"";
  AppendEscaped(xml, group.FParentGroupId, true);
  if (group.FCaption.empty()) {
    xml += "\"><caption/></group>";
    return;
  }
  xml += "\"><caption>";
  AppendEscaped(xml, group.FCaption, false);
  xml += "</caption></group>";
}

}  // namespace qrv
