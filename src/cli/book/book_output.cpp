// Text and JSON forms of address-book entries and groups.
#include "cli/book/book_output.h"

#include <set>
#include <utility>

#include "core/addressbook/connection_manager.h"

namespace qrv::cli {
namespace {

using Fields = std::vector<std::pair<std::string, JsonValue>>;

// Both the JSON and the text forms are built from these name/value pairs, so both list the same
// keys in the same order; the first six are the short form used by "book list" and "book remove".
Fields EntryFields(const TQRVConnectionManager& addressBook, const TQRVConnection& record,
                   bool details) {
  const std::shared_ptr<const ConnectionSettings> settings = record.Settings();
  Fields fields = {
      {"internal_id", record.FInternalID},
      {"caption", settings->Caption},
      {"host", settings->PeerHost},
      {"port", settings->FPort},
      {"group_id", settings->FParentGroupId},
      {"group", GroupPath(addressBook, settings->FParentGroupId)},
  };
  if (!details) return fields;
  // The blank-screen texts stay a JSON array of separate strings rather than one joined value.
  JsonValue blankScreenTexts = JsonValue::Array();
  for (const auto& text : settings->FBlankScreenList)
    blankScreenTexts.Append(text);
  const Fields more = {
      {"peer_ip", record.PeerIP()},
      {"auto_login", settings->AutoLogin},
      {"save_password", settings->SavePassword},
      {"render_mode", settings->RenderMode},
      {"cpu_usage", settings->CPUUsage},
      {"color_depth", settings->ColorDepth},
      {"fps", settings->FFPS},
      {"flags", static_cast<std::int64_t>(settings->Flags())},
      {"cache_mode", settings->FChacheMode},
      {"local_cursor_mode", settings->FLocalCursorMode},
      {"remote_cursor_mode", settings->FRemoteCursorMode},
      {"adv_mouse_scroll", settings->FAdvMouseScroll},
      {"const_proportions", settings->ConstProportions},
      {"use_cascade_connect", settings->UseCascadeConnect()},
      {"cascade_host", settings->FCascadeHost},
      {"allow_callback", settings->FAllowCallback},
      {"mac", record.MAC()},
      {"lock_on_disconnect", settings->FLockOnDisconnect},
      {"display_index", settings->FDisplayIndex},
      {"disable_dnd", settings->FDisableDnD},
      {"login_list", settings->FLoginList},
      {"domain_list", settings->FDomainList},
      {"blank_screen_text", std::move(blankScreenTexts)},
      {"window_left", settings->FWindowLeft},
      {"window_top", settings->FWindowTop},
      {"window_width", settings->FWindowWidth},
      {"window_height", settings->FWindowHeight},
      {"rdp_user", settings->FRdpUser},
      {"rdp_save_password", settings->FRdpSavePassword},
      {"rdp_port", settings->FRdpPort},
      {"rdp_screen_width", settings->FRdpScreenWidth},
      {"rdp_screen_height", settings->FRdpScreenHeight},
      {"rdp_color_mode", settings->FRdpColorMode},
      {"rdp_full_screen", settings->FRdpFullScreen},
      {"rdp_stretch", settings->FRdpStretch},
      {"rdp_themes", settings->FRdpThemes},
      {"rdp_allow_animation", settings->FRdpAllowAnimation},
      {"rdp_bitmap_caching", settings->FRdpBitmapCaching},
      {"rdp_desktop_background", settings->FRdpDesktopBackground},
      {"rdp_show_window_content", settings->FRdpShowWindowContent},
  };
  // Appended after the short fields, so the short form is always a prefix of the detailed one.
  fields.insert(fields.end(), more.begin(), more.end());
  return fields;
}

// Characters of UTF-8 text: bytes that do not continue a sequence.
std::size_t DisplayWidth(const std::string& text) {
  // Counts only the lead bytes: "é" is 0xC3 0xA9, and 0xA9 & 0xC0 is 0x80, so that byte is skipped
  // and the width is 1. Every character counts as one column, and bytes are not checked for valid
  // UTF-8.
  std::size_t width = 0;
  for (const char c : text)
    width += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
  return width;
}

}  // namespace

// Only bytes below 0x20 and 0x7F are replaced, one "?" per byte, so the byte length stays the
// same; bytes of 0x80 and above pass through, which keeps UTF-8 text whole.
std::string Printable(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    const auto code = static_cast<unsigned char>(c);
    if (code < 0x20 || code == 0x7F) c = '?';
  }
  return out;
}

// Walks from groupId up through each group's parent and puts each caption in front: a group
// "Berlin" whose parent "Europe" is at the top level gives "Europe / Berlin".
std::string GroupPath(const TQRVConnectionManager& addressBook, const std::string& groupId) {
  std::string path;
  // IDs already visited; if the parent chain loops, the walk stops at the first repeated ID
  // instead of running forever.
  std::set<std::string> seen;
  std::string id = groupId;
  // An empty ID marks the top level, so an empty groupId gives an empty path.
  while (!id.empty() && seen.insert(id).second) {
    const auto group = addressBook.GetGroupById(id);
    // An unknown ID takes its own place in the path, and the break below ends the walk because
    // there is no parent to follow.
    const std::string name = group ? group->FCaption : id;
    path = path.empty() ? name : name + " / " + path;
    if (!group) break;
    id = group->FParentGroupId;
  }
  return path;
}

JsonValue EntryJson(const TQRVConnectionManager& addressBook, const TQRVConnection& record,
                    bool details) {
  JsonValue entry = JsonValue::Object();
  // The values are moved out of the temporary field list, which is not used again; the keys keep
  // EntryFields' order.
  for (auto& [name, value] : EntryFields(addressBook, record, details))
    entry.Set(name, std::move(value));
  return entry;
}

JsonValue GroupJson(const TQRVConnectionManager& addressBook, const TQRVGroup& group) {
  JsonValue json = JsonValue::Object();
  json.Set("id", group.FGroupId);
  json.Set("caption", group.FCaption);
  json.Set("parent_group_id", group.FParentGroupId);
  // The path is computed from the group's own ID, so it ends with this group's caption.
  json.Set("path", GroupPath(addressBook, group.FGroupId));
  return json;
}

std::vector<std::string> EntryTextLines(const TQRVConnectionManager& addressBook,
                                        const TQRVConnection& record) {
  std::vector<std::string> lines;
  for (const auto& [name, value] : EntryFields(addressBook, record, true)) {
    // Strings are printed as their text and other values (numbers, booleans, arrays) in their JSON
    // form; Printable then replaces control characters in both, so one setting always stays on one
    // line.
    lines.push_back(name + ": " + Printable(value.IsString() ? value.Text() : value.Dump()));
  }
  return lines;
}

std::vector<std::string> FormatTable(const std::vector<std::vector<std::string>>& rows) {
  std::vector<std::size_t> widths;
  for (const auto& row : rows) {
    // Rows may differ in length; the width list grows to the longest row, and new columns start at
    // 0.
    if (widths.size() < row.size()) widths.resize(row.size(), 0);
    for (std::size_t i = 0; i < row.size(); ++i)
      widths[i] = std::max(widths[i], DisplayWidth(Printable(row[i])));
  }
  std::vector<std::string> lines;
  for (const auto& row : rows) {
    std::string line;
    for (std::size_t i = 0; i < row.size(); ++i) {
      const std::string cell = Printable(row[i]);
      line += cell;
      // A cell is padded to its column width plus two spaces: in a column 4 wide, "ab" gets 4 - 2
      // + 2 = 4 spaces. widths[i] is never less than this cell's width, so the subtraction cannot
      // underflow; the last cell gets no padding, so lines have no trailing blanks.
      if (i + 1 < row.size()) line += std::string(widths[i] - DisplayWidth(cell) + 2, ' ');
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace qrv::cli
