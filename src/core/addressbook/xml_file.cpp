// Loading and atomically saving the console's UTF-16LE XML files.
#include "core/addressbook/xml_file.h"

#include <fstream>
#include <optional>
#include <system_error>

#include "core/base/error.h"
#include "core/base/log.h"
#include "core/base/utf8_sequence.h"
#include "core/platform/file_system.h"

namespace qrv {
namespace {

constexpr std::string_view kDeclaration = R"(<?xml version="1.0" encoding="UTF-16"?>)";
constexpr std::string_view kByteOrderMark = "\xFF\xFE";

// ASCII text as UTF-16LE code units; only used for the fixed parts we write ourselves.
void AppendAsciiUtf16Le(std::string& out, std::string_view ascii) {
  for (const char c : ascii) {
    out += c;
    out += '\0';
  }
}

class StringWriter : public pugi::xml_writer {
 public:
  explicit StringWriter(std::string& out) : out_(out) {}
  void write(const void* data, std::size_t size) override {
    out_.append(static_cast<const char*>(data), size);
  }

 private:
  std::string& out_;
};

// Comments and processing instructions of hand-edited files are kept so that a save writes
// them back; entity declarations in a DOCTYPE are never expanded by pugixml, so a hostile
// file cannot blow up. Line ends are not normalised (no parse_eol): the writer puts a CR
// inside a text as it is, and it must read back as the same text. For the same reason an
// element whose whole text is blanks keeps it (parse_ws_pcdata_single), while the line
// breaks and indentation between elements of a hand-edited file are dropped.
constexpr unsigned kParseFlags = pugi::parse_cdata | pugi::parse_escapes |
                                 pugi::parse_wconv_attribute | pugi::parse_declaration |
                                 pugi::parse_comments | pugi::parse_pi | pugi::parse_doctype |
                                 pugi::parse_ws_pcdata_single;

// The text with every byte that does not belong to a valid UTF-8 sequence replaced by
// U+FFFD; nullopt when it is valid already (the usual case, checked without copying).
std::optional<std::string> ValidUtf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t length = Utf8SequenceLength(text.substr(i));
    if (length == 0) break;
    i += length;
  }
  if (i == text.size()) return std::nullopt;
  std::string valid(text.substr(0, i));
  while (i < text.size()) {
    const std::size_t length = Utf8SequenceLength(text.substr(i));
    if (length == 0) {
      valid += "\xEF\xBF\xBD";
      ++i;
    } else {
      valid.append(text.substr(i, length));
      i += length;
    }
  }
  return valid;
}

// A file that declares UTF-8 (or none) may hold bytes that are not UTF-8; the parser keeps
// them as they are, and writing the document as UTF-16 would drop them — which can leave an
// element or attribute without a name, a file that no longer parses. Such bytes become
// U+FFFD at once, so that what is written is what was read. (Other encodings are converted
// by the parser, which never produces such bytes.)
void MakeValidUtf8(pugi::xml_document& document) {
  // Depth first without recursion: a hostile file may nest elements very deeply.
  pugi::xml_node node = document.first_child();
  while (node) {
    if (const auto name = ValidUtf8(node.name())) node.set_name(name->c_str());
    if (const auto value = ValidUtf8(node.value())) node.set_value(value->c_str());
    for (pugi::xml_attribute attribute : node.attributes()) {
      if (const auto name = ValidUtf8(attribute.name())) attribute.set_name(name->c_str());
      if (const auto value = ValidUtf8(attribute.value())) attribute.set_value(value->c_str());
    }
    if (node.first_child()) {
      node = node.first_child();
      continue;
    }
    while (node && !node.next_sibling())
      node = node.parent();
    if (node) node = node.next_sibling();
  }
}

}  // namespace

std::string EmptyXmlFileBytes(std::string_view rootName) {
  std::string bytes(kByteOrderMark);
  AppendAsciiUtf16Le(bytes, kDeclaration);
  std::string root = "<";
  root += rootName;
  root += " version=\"";
  root += kXmlFileVersion;
  root += "\"/>\r\n";
  AppendAsciiUtf16Le(bytes, root);
  return bytes;
}

bool CreateXmlFile(const std::filesystem::path& path, std::string_view rootName) {
  try {
    platform::WriteFileAtomically(path, EmptyXmlFileBytes(rootName));
    return true;
  } catch (const Error& error) {
    Log(LogLevel::kError, error.what());
    return false;
  }
}

XmlLoadResult ReadXmlFileBytes(const std::filesystem::path& path, std::string& bytes,
                               std::size_t maxSize) {
  bytes.clear();
  std::error_code error;
  const auto status = std::filesystem::status(path, error);
  if (status.type() == std::filesystem::file_type::not_found) {
    return {XmlFileStatus::kMissing, "no file \"" + path.string() + "\""};
  }
  if (error || status.type() != std::filesystem::file_type::regular) {
    return {XmlFileStatus::kUnreadable, "\"" + path.string() + "\" is not a readable file"};
  }
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  if (error) {
    return {XmlFileStatus::kUnreadable,
            "cannot read \"" + path.string() + "\": " + error.message()};
  }
  if (size > maxSize) {
    return {XmlFileStatus::kDamaged,
            "\"" + path.string() + "\" is too large (" + std::to_string(size) + " bytes)"};
  }
  std::ifstream stream(path, std::ios::binary);
  bytes.resize(static_cast<std::size_t>(size));
  if (!stream || !stream.read(bytes.data(), static_cast<std::streamsize>(bytes.size())) ||
      stream.peek() != std::ifstream::traits_type::eof()) {
    // Unopenable, shorter than it said, or grown meanwhile: a writer outside this process.
    bytes.clear();
    return {XmlFileStatus::kUnreadable, "cannot read \"" + path.string() + "\""};
  }
  return {XmlFileStatus::kLoaded, {}};
}

XmlLoadResult LoadXmlFile(const std::filesystem::path& path, pugi::xml_document& document,
                          std::size_t maxSize) {
  document.reset();
  std::string bytes;
  const XmlLoadResult read = ReadXmlFileBytes(path, bytes, maxSize);
  if (!read) return read;
  return ParseXmlBytes(bytes, document, path.string(), maxSize);
}

XmlLoadResult ParseXmlBytes(std::string_view bytes, pugi::xml_document& document,
                            std::string_view sourceName, std::size_t maxSize) {
  document.reset();
  const std::string source = "\"" + std::string(sourceName) + "\"";
  if (bytes.size() > maxSize) {
    return {XmlFileStatus::kDamaged,
            source + " is too large (" + std::to_string(bytes.size()) + " bytes)"};
  }
  const pugi::xml_parse_result parsed =
      document.load_buffer(bytes.data(), bytes.size(), kParseFlags, pugi::encoding_auto);
  if (!parsed) {
    document.reset();
    return {XmlFileStatus::kDamaged, source + " is damaged: " + parsed.description() + " at byte " +
                                         std::to_string(parsed.offset)};
  }
  if (!document.document_element()) {
    document.reset();
    return {XmlFileStatus::kDamaged, source + " has no root element"};
  }
  if (parsed.encoding == pugi::encoding_utf8) MakeValidUtf8(document);
  return {XmlFileStatus::kLoaded, {}};
}

std::string XmlFileBytes(const pugi::xml_document& document) {
  std::string bytes(kByteOrderMark);
  AppendAsciiUtf16Le(bytes, kDeclaration);
  StringWriter writer(bytes);
  for (const pugi::xml_node node : document.children()) {
    if (node.type() == pugi::node_declaration) continue;
    node.print(writer, "", pugi::format_raw, pugi::encoding_utf16_le);
  }
  AppendAsciiUtf16Le(bytes, "\r\n");
  return bytes;
}

void SaveXmlFile(const std::filesystem::path& path, const pugi::xml_document& document) {
  platform::WriteFileAtomically(path, XmlFileBytes(document));
}

}  // namespace qrv
