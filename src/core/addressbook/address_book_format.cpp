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
using Settings = ConnectionSettings;

// One stored field: its element name, its text form, and how that text is read back. Most
// fields are the entry's settings; a few (the address, the MAC, the identity) are the
// record's own. A reader returns false (leaving the field as it was) when the text does not
// convert.
struct ConnectionField {
  std::string_view name;
  std::string (*write)(const Record&, const Settings&);
  bool (*read)(Record&, Settings&, std::string_view);
};

template <std::string Settings::*Member>
std::string WriteText(const Record&, const Settings& settings) {
  return settings.*Member;
}
template <std::string Settings::*Member>
bool ReadText(Record&, Settings& settings, std::string_view text) {
  settings.*Member = std::string(text);
  return true;
}

template <int Settings::*Member>
std::string WriteInteger(const Record&, const Settings& settings) {
  return std::to_string(settings.*Member);
}
template <int Settings::*Member>
bool ReadInteger(Record&, Settings& settings, std::string_view text) {
  const std::optional<int> value = ParseOptionInteger(text);
  if (value) settings.*Member = *value;
  return value.has_value();
}

std::string BooleanText(bool value) {
  return value ? "true" : "false";
}
template <bool Settings::*Member>
std::string WriteBoolean(const Record&, const Settings& settings) {
  return BooleanText(settings.*Member);
}
template <bool Settings::*Member>
bool ReadBoolean(Record&, Settings& settings, std::string_view text) {
  const std::optional<bool> value = ParseOptionBoolean(text);
  if (value) settings.*Member = *value;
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
    {"Caption", WriteText<&Settings::Caption>, ReadText<&Settings::Caption>},
    {"PeerIP", [](const Record& r, const Settings&) { return r.PeerIP(); },
     [](Record& r, Settings&, std::string_view t) {
       r.SetPeerIP(std::string(t));
       return true;
     }},
    {"PeerHost", WriteText<&Settings::PeerHost>, ReadText<&Settings::PeerHost>},
    {"Port", WriteInteger<&Settings::FPort>, ReadInteger<&Settings::FPort>},
    {"RenderMode", WriteInteger<&Settings::RenderMode>, ReadInteger<&Settings::RenderMode>},
    {"CPUUsage", WriteInteger<&Settings::CPUUsage>, ReadInteger<&Settings::CPUUsage>},
    {"ColorDepth", WriteInteger<&Settings::ColorDepth>, ReadInteger<&Settings::ColorDepth>},
    // The encrypted form, kept exactly as stored: it is only ever decrypted for a logon.
    {"Pwd", [](const Record&, const Settings& s) { return s.FPassword; },
     [](Record&, Settings& s, std::string_view t) {
       s.FPassword = std::string(t);
       return true;
     }},
    {"AdvMouseSroll", WriteBoolean<&Settings::FAdvMouseScroll>,
     ReadBoolean<&Settings::FAdvMouseScroll>},
    {"ConstProportions", WriteBoolean<&Settings::ConstProportions>,
     ReadBoolean<&Settings::ConstProportions>},
    {"SavePass", WriteBoolean<&Settings::SavePassword>, ReadBoolean<&Settings::SavePassword>},
    {"AutoLogin", WriteBoolean<&Settings::AutoLogin>, ReadBoolean<&Settings::AutoLogin>},
    {"Flags", [](const Record&, const Settings& s) { return std::to_string(s.Flags()); },
     [](Record&, Settings& s, std::string_view t) {
       const std::optional<std::uint32_t> flags = ParseFlags(t);
       if (flags) s.SetFlags(*flags);
       return flags.has_value();
     }},
    {"ChacheMode", WriteInteger<&Settings::FChacheMode>, ReadInteger<&Settings::FChacheMode>},
    {"LocalCursorMode", WriteInteger<&Settings::FLocalCursorMode>,
     ReadInteger<&Settings::FLocalCursorMode>},
    {"RemoteCursorMode", WriteInteger<&Settings::FRemoteCursorMode>,
     ReadInteger<&Settings::FRemoteCursorMode>},
    {"UseCascadeConnect",
     [](const Record&, const Settings& s) { return BooleanText(s.UseCascadeConnect()); },
     [](Record&, Settings& s, std::string_view t) {
       const std::optional<bool> use = ParseOptionBoolean(t);
       if (use) s.SetUseCascadeConnect(*use);
       return use.has_value();
     }},
    {"CascadeHost", WriteText<&Settings::FCascadeHost>, ReadText<&Settings::FCascadeHost>},
    // Cascade routes and the network map find entries by this identity; blanks around it
    // would make those look-ups miss.
    {"InternalID",
     [](const Record& r, const Settings&) { return std::string(TrimmedText(r.FInternalID)); },
     [](Record& r, Settings&, std::string_view t) {
       r.FInternalID = std::string(TrimmedText(t));
       return true;
     }},
    {"LoginList", WriteText<&Settings::FLoginList>, ReadText<&Settings::FLoginList>},
    {"DomainList", WriteText<&Settings::FDomainList>, ReadText<&Settings::FDomainList>},
    {"blank_screen_text",
     [](const Record&, const Settings& s) {
       return EncodeTextBase64(ToCommaText(s.FBlankScreenList));
     },
     [](Record&, Settings& s, std::string_view t) {
       const std::optional<std::string> commaText = DecodeBase64Text(t);
       if (commaText) s.FBlankScreenList = FromCommaText(*commaText);
       return commaText.has_value();
     }},
    {"fps", WriteInteger<&Settings::FFPS>, ReadInteger<&Settings::FFPS>},
    {"allow_callback", WriteBoolean<&Settings::FAllowCallback>,
     ReadBoolean<&Settings::FAllowCallback>},
    {"mac", [](const Record& r, const Settings&) { return r.MAC(); },
     [](Record& r, Settings&, std::string_view t) {
       r.SetMAC(std::string(t));
       return true;
     }},
    {"lock_on_disconnect", WriteBoolean<&Settings::FLockOnDisconnect>,
     ReadBoolean<&Settings::FLockOnDisconnect>},
    // Older files lack it; the record then keeps -1 (all monitors).
    {"display_index", WriteInteger<&Settings::FDisplayIndex>,
     ReadInteger<&Settings::FDisplayIndex>},
    {"disable_dnd", WriteBoolean<&Settings::FDisableDnD>, ReadBoolean<&Settings::FDisableDnD>},
    {"window_width", WriteInteger<&Settings::FWindowWidth>, ReadInteger<&Settings::FWindowWidth>},
    {"window_height", WriteInteger<&Settings::FWindowHeight>,
     ReadInteger<&Settings::FWindowHeight>},
    {"window_left", WriteInteger<&Settings::FWindowLeft>, ReadInteger<&Settings::FWindowLeft>},
    {"window_top", WriteInteger<&Settings::FWindowTop>, ReadInteger<&Settings::FWindowTop>},
    {"rdp_user", WriteText<&Settings::FRdpUser>, ReadText<&Settings::FRdpUser>},
    {"rdp_password",
     [](const Record&, const Settings& s) { return EncodeTextBase64(s.FRdpPassword); },
     [](Record&, Settings& s, std::string_view t) {
       std::optional<std::string> password = DecodeBase64Text(t);
       if (password) s.FRdpPassword = std::move(*password);
       return password.has_value();
     }},
    {"rdp_save_password", WriteBoolean<&Settings::FRdpSavePassword>,
     ReadBoolean<&Settings::FRdpSavePassword>},
    {"rdp_screen_width", WriteInteger<&Settings::FRdpScreenWidth>,
     ReadInteger<&Settings::FRdpScreenWidth>},
    {"rdp_screen_height", WriteInteger<&Settings::FRdpScreenHeight>,
     ReadInteger<&Settings::FRdpScreenHeight>},
    {"rdp_color_mode", WriteInteger<&Settings::FRdpColorMode>,
     ReadInteger<&Settings::FRdpColorMode>},
    {"rdp_full_screen", WriteBoolean<&Settings::FRdpFullScreen>,
     ReadBoolean<&Settings::FRdpFullScreen>},
    {"rdp_themes", WriteBoolean<&Settings::FRdpThemes>, ReadBoolean<&Settings::FRdpThemes>},
    {"rdp_allow_animation", WriteBoolean<&Settings::FRdpAllowAnimation>,
     ReadBoolean<&Settings::FRdpAllowAnimation>},
    {"rdp_bitmap_caching", WriteBoolean<&Settings::FRdpBitmapCaching>,
     ReadBoolean<&Settings::FRdpBitmapCaching>},
    {"rdp_desktop_background", WriteBoolean<&Settings::FRdpDesktopBackground>,
     ReadBoolean<&Settings::FRdpDesktopBackground>},
    {"rdp_show_window_content", WriteBoolean<&Settings::FRdpShowWindowContent>,
     ReadBoolean<&Settings::FRdpShowWindowContent>},
    {"rdp_port", WriteInteger<&Settings::FRdpPort>, ReadInteger<&Settings::FRdpPort>},
    {"rdp_stretch", WriteBoolean<&Settings::FRdpStretch>, ReadBoolean<&Settings::FRdpStretch>},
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
  ConnectionSettings settings = *record->Settings();
  if (const pugi::xml_attribute parent = element.attribute(kParentGroupIdAttribute)) {
    settings.FParentGroupId = parent.value();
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
    if (found[i]) kConnectionFields[i].read(*record, settings, found[i].child_value());
  }
  if (const pugi::xml_node addresses = element.child(kCallbackAddressesElement)) {
    settings.FCallbackAddresses = FromCommaText(addresses.child_value());
  }
  if (record->FInternalID.empty()) record->FInternalID = GenerateUID();
  // The video overlay bit describes a session, never a stored entry.
  settings.SetFlags(settings.Flags() & ~static_cast<std::uint32_t>(kFlagVideoOverlay));
  record->Connected = false;
  record->LogedIn = false;
  if (settings.FPort == 0) settings.FPort = defaultPort;
  record->Publish(std::move(settings));
  return record;
}

std::string ConnectionElementInternalId(const pugi::xml_node& element) {
  return std::string(TrimmedText(element.child(kInternalIdElement).child_value()));
}

void AppendConnectionElement(std::string& xml, const TQRVConnection& record) {
  const std::shared_ptr<const ConnectionSettings> settings = record.Settings();
  xml += "<connection parent_group_id=\"";
  AppendEscaped(xml, settings->FParentGroupId, true);
  xml += "\">";
  for (const ConnectionField& field : kConnectionFields) {
    const std::string text = field.write(record, *settings);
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
  if (!settings->FCallbackAddresses.empty()) {
    xml += '<';
    xml += kCallbackAddressesElement;
    xml += '>';
    AppendEscaped(xml, ToCommaText(settings->FCallbackAddresses), false);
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
