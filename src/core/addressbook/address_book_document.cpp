// Reading and writing the address book document, and keeping damaged files.
#include "core/addressbook/address_book_document.h"

#include <chrono>
#include <cstdio>
#include <system_error>

#include "core/addressbook/address_book_format.h"
#include "core/addressbook/option_value.h"
#include "core/addressbook/uid.h"
#include "core/addressbook/xml_file.h"
#include "core/base/error.h"
#include "core/wire/text_encoding.h"

namespace qrv {
namespace {

// Damaged copies that may pile up beside the address book in one second; beyond them the
// move is refused rather than replacing one of them.
constexpr int kMaxDamagedCopiesPerSecond = 100;

std::string Quoted(std::string_view name) {
  return "\"" + std::string(name) + "\"";
}

// "20261212T190223Z": sorts by time, and holds no character any file system refuses.
std::string UtcTimestamp() {
  using namespace std::chrono;
  const auto now = floor<seconds>(system_clock::now());
  const auto today = floor<days>(now);
  const year_month_day date(today);
  const hh_mm_ss time(now - today);
  char text[32];
  std::snprintf(text, sizeof text, "%04d%02u%02uT%02d%02d%02dZ", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                static_cast<int>(time.seconds().count()));
  return text;
}

// Appends UTF-8 text as UTF-16LE bytes: the lists are mostly ASCII, which is widened in
// place; other runs go through the general conversion (bytes that are not UTF-8 become
// U+FFFD).
void AppendUtf16Le(std::string& bytes, std::string_view utf8) {
  std::size_t out = bytes.size();
  // A UTF-8 byte never needs more than one UTF-16 code unit.
  bytes.resize(out + 2 * utf8.size());
  std::size_t i = 0;
  while (i < utf8.size()) {
    if (static_cast<unsigned char>(utf8[i]) < 0x80) {
      // The high bytes are already zero (resize filled them).
      char* const target = bytes.data() + out;
      std::size_t k = 0;
      for (; i + k < utf8.size() && static_cast<unsigned char>(utf8[i + k]) < 0x80; ++k)
        target[2 * k] = utf8[i + k];
      out += 2 * k;
      i += k;
      continue;
    }
    std::size_t end = i + 1;
    while (end < utf8.size() && static_cast<unsigned char>(utf8[end]) >= 0x80)
      ++end;
    const std::string run = Utf16LeBytes(utf8.substr(i, end - i));
    bytes.replace(out, run.size(), run);
    out += run.size();
    i = end;
  }
  bytes.resize(out);
}

// About what one entry takes in UTF-8, so that the list's text is allocated once.
constexpr std::size_t kBytesPerEntry = 1700;

}  // namespace

std::string UnableToOpenFileMessage(const std::filesystem::path& path) {
  return "Unable to open file " + path.string();
}

AddressBookResult ReadAddressBook(const pugi::xml_document& document,
                                  const std::shared_ptr<const PasswordCipher>& cipher,
                                  int defaultPort, std::string_view sourceName,
                                  AddressBookContents& contents) {
  contents = {};
  const pugi::xml_node root = document.document_element();
  if (!root || std::string_view(root.name()) != kAddressBookRootName) {
    return AddressBookResult::Of(AddressBookStatus::kNotAnAddressBook,
                                 Quoted(sourceName) +
                                     " is not an address book (its root element is " +
                                     Quoted(root ? root.name() : "") + ", not \"address_book\")");
  }
  const pugi::xml_attribute versionAttribute = root.attribute("version");
  const std::optional<int> version =
      versionAttribute ? ParseOptionInteger(versionAttribute.value()) : std::nullopt;
  if (!version || *version < kMinAddressBookVersion) {
    return AddressBookResult::Of(
        AddressBookStatus::kTooOld,
        Quoted(sourceName) + " is an address book of an older version (" +
            (versionAttribute ? "version " + Quoted(versionAttribute.value()) : "no version") +
            "; 3100 or later can be read)");
  }
  for (const pugi::xml_node element : root.child(kGroupsElement).children(kGroupElement)) {
    if (auto group = ReadGroupElement(element)) contents.groups.push_back(std::move(group));
  }
  for (const pugi::xml_node element :
       root.child(kConnectionsElement).children(kConnectionElement)) {
    contents.connections.push_back(ReadConnectionElement(element, cipher, defaultPort));
  }
  return AddressBookResult::Of(AddressBookStatus::kLoaded);
}

void StartAddressBookDocument(pugi::xml_document& document) {
  document.reset();
  pugi::xml_node root = document.append_child(std::string(kAddressBookRootName).c_str());
  root.append_attribute("version").set_value(std::string(kXmlFileVersion).c_str());
}

void ClearAddressBookLists(pugi::xml_document& document) {
  pugi::xml_node root = document.document_element();
  if (!root) {
    StartAddressBookDocument(document);
    root = document.document_element();
  }
  for (const char* name : {kGroupsElement, kConnectionsElement}) {
    pugi::xml_node list = root.child(name);
    if (!list) {
      root.append_child(name);
      continue;
    }
    while (pugi::xml_node child = list.first_child())
      list.remove_child(child);
  }
}

void CopyWithoutLists(const pugi::xml_document& from, pugi::xml_document& to) {
  to.reset();
  const pugi::xml_node fromRoot = from.document_element();
  // The reader and writer use the first list of each name; any further one is kept as is.
  const pugi::xml_node lists[] = {fromRoot.child(kGroupsElement),
                                  fromRoot.child(kConnectionsElement)};
  for (const pugi::xml_node node : from.children()) {
    if (node != fromRoot) {
      to.append_copy(node);
      continue;
    }
    pugi::xml_node root = to.append_child(fromRoot.name());
    for (const pugi::xml_attribute attribute : fromRoot.attributes())
      root.append_copy(attribute);
    for (const pugi::xml_node child : fromRoot.children()) {
      if (child == lists[0] || child == lists[1]) {
        pugi::xml_node list = root.append_child(child.name());
        for (const pugi::xml_attribute attribute : child.attributes())
          list.append_copy(attribute);
      } else {
        root.append_copy(child);
      }
    }
  }
  ClearAddressBookLists(to);  // a root without lists, or no root at all, gets them
}

std::string AddressBookFileBytes(const pugi::xml_document& document,
                                 const std::vector<std::shared_ptr<TQRVGroup>>& groups,
                                 const std::vector<std::shared_ptr<TQRVConnection>>& connections) {
  // The rest of the file is written with a marker in each list that is not empty; the
  // markers are then replaced by the lists. A new identity cannot occur anywhere else.
  pugi::xml_document rest;
  CopyWithoutLists(document, rest);
  const pugi::xml_node root = rest.document_element();
  const std::string marker = GenerateUID();
  struct List {
    std::string marker;
    std::string xml;  // UTF-8
    std::size_t at = std::string::npos;
  };
  List lists[2];
  if (!groups.empty()) {
    lists[0].marker = "groups" + marker;
    root.child(kGroupsElement).append_child(pugi::node_pcdata).set_value(lists[0].marker.c_str());
    for (const auto& group : groups)
      AppendGroupElement(lists[0].xml, *group);
  }
  if (!connections.empty()) {
    lists[1].marker = "connections" + marker;
    lists[1].xml.reserve(connections.size() * kBytesPerEntry);
    root.child(kConnectionsElement)
        .append_child(pugi::node_pcdata)
        .set_value(lists[1].marker.c_str());
    for (const auto& connection : connections)
      AppendConnectionElement(lists[1].xml, *connection);
  }
  const std::string skeleton = XmlFileBytes(rest);
  for (List& list : lists) {
    if (!list.marker.empty()) {
      list.marker = Utf16LeBytes(list.marker);
      list.at = skeleton.find(list.marker);
    }
  }
  if (lists[1].at < lists[0].at) std::swap(lists[0], lists[1]);  // in file order
  std::string bytes;
  bytes.reserve(skeleton.size() + 2 * (lists[0].xml.size() + lists[1].xml.size()));
  std::size_t copied = 0;
  for (const List& list : lists) {
    if (list.at == std::string::npos) continue;
    bytes.append(skeleton, copied, list.at - copied);
    AppendUtf16Le(bytes, list.xml);
    copied = list.at + list.marker.size();
  }
  bytes.append(skeleton, copied, std::string::npos);
  return bytes;
}

std::filesystem::path KeepDamagedFile(const std::filesystem::path& path) {
  const std::string stem = path.filename().string() + ".damaged-" + UtcTimestamp();
  for (int copy = 1; copy <= kMaxDamagedCopiesPerSecond; ++copy) {
    const std::filesystem::path target =
        path.parent_path() / (copy == 1 ? stem : stem + "-" + std::to_string(copy));
    std::error_code error;
    if (std::filesystem::exists(target, error) || error) continue;
    std::filesystem::rename(path, target, error);
    if (error) {
      throw Error(
          ErrorKind::kFileError,
          "cannot move the damaged file " + Quoted(path.string()) + " aside: " + error.message(),
          error.value());
    }
    return target;
  }
  throw Error(ErrorKind::kFileError,
              "cannot move the damaged file " + Quoted(path.string()) + " aside: too many copies");
}

}  // namespace qrv
