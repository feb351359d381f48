// Version records and their XML document.
#include "core/addressbook/version_record.h"

#include <pugixml.hpp>

#include <charconv>
#include <string_view>

#include "core/addressbook/xml_file.h"
#include "core/base/log.h"

namespace qrv {
namespace {

// The reader and the writer share these element names, so renaming one changes both what is
// written and what is accepted.
constexpr const char* kVersionElement = "version";
constexpr const char* kBetaVersionElement = "beta_version";
constexpr const char* kProtocolVersionElement = "protocol_version";

// The element's text as a decimal integer; false when the element is missing or its text is
// not one, so that the field keeps its value.
bool ReadInteger(const pugi::xml_node& root, const char* name, std::int32_t& value) {
  const pugi::xml_node element = root.child(name);
  if (!element) return false;
  const std::string_view text = element.text().get();
  std::int32_t parsed = 0;
  // The whole text must be the number: from_chars takes a leading '-' but no '+' or blanks, and
  // the end check refuses trailing text, so "12 " or an out-of-range value fails.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
  if (error != std::errc() || end != text.data() + text.size()) {
    Log(LogLevel::kWarning, std::string("version record: <") + name + "> is not a number");
    return false;
  }
  value = parsed;
  return true;
}

}  // namespace

void TQRVVersion::Set(const VersionValues& values) {
  // One lock over all four fields, so Get never returns a mix of old and new values.
  std::scoped_lock lock(FLocker);
  FVersion = values.version;
  FBetaVersion = values.betaVersion;
  FProtocolVersion = values.protocolVersion;
  FInited = true;
}

VersionValues TQRVVersion::Get() const {
  std::scoped_lock lock(FLocker);
  return {FVersion, FBetaVersion, FProtocolVersion};
}

bool TQRVVersion::Inited() const {
  std::scoped_lock lock(FLocker);
  return FInited;
}

bool TQRVVersion::ReadDocument(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return true;
  pugi::xml_document document;
  // pugixml detects the encoding from the byte-order mark or the declaration.
  const pugi::xml_parse_result parsed =
      document.load_buffer(bytes.data(), bytes.size(), pugi::parse_default, pugi::encoding_auto);
  const pugi::xml_node root = document.document_element();
  // Checked before the lock is taken, so bad bytes leave the record untouched.
  if (!parsed || !root) {
    Log(LogLevel::kWarning,
        std::string("version record: not an XML document: ") + parsed.description());
    return false;
  }
  // Parsing ran without the lock; it is held only while the fields change.
  std::scoped_lock lock(FLocker);
  ReadInteger(root, kVersionElement, FVersion);
  ReadInteger(root, kBetaVersionElement, FBetaVersion);
  ReadInteger(root, kProtocolVersionElement, FProtocolVersion);
  // Marked inited even when none of the three elements was found or valid.
  FInited = true;
  return true;
}

std::string VersionDocumentBytes(const VersionValues& values) {
  pugi::xml_document document;
  pugi::xml_node root = document.append_child(kVersionRootName);
  root.append_attribute("version").set_value(std::string(kXmlFileVersion).c_str());
  root.append_child(kVersionElement).text().set(values.version);
  root.append_child(kBetaVersionElement).text().set(values.betaVersion);
  root.append_child(kProtocolVersionElement).text().set(values.protocolVersion);
  // The byte-order mark, the declaration and the final CR LF come from XmlFileBytes, not from this
  // document.
  return XmlFileBytes(document);
}

}  // namespace qrv
