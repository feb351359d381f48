// The console's XML files (options, address book): one line of UTF-16LE with a byte-order
// mark, a root element with version="4120", loaded whole and replaced atomically.
#pragma once

#include <pugixml.hpp>

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace qrv {

// The "version" attribute of every root element this console writes.
inline constexpr std::string_view kXmlFileVersion = "4120";

// A larger file is not one of ours and is rejected before anything is allocated for it. The
// address book, whose entries take about 3 KB each, has a limit of its own.
inline constexpr std::size_t kMaxXmlFileSize = 64u << 20;

// Replaces whatever is at the path with a new file holding only the declaration and an empty
// root element of the given name carrying version="4120":
//   FF FE, then in UTF-16LE: <?xml version="1.0" encoding="UTF-16"?><name version="4120"/> CR LF
// The file is owner-only and written atomically, so the old file stays whole until the new
// one is complete. False (with the reason logged) when the file could not be written.
bool CreateXmlFile(const std::filesystem::path& path, std::string_view rootName);

// The bytes CreateXmlFile writes.
std::string EmptyXmlFileBytes(std::string_view rootName);

enum class XmlFileStatus {
  kLoaded,      // parsed, with a root element
  kMissing,     // no file at the path
  kUnreadable,  // the file exists but could not be read (permissions, I/O error)
  kDamaged,     // read, but not a well-formed document with a root element, or too large
};

struct [[nodiscard]] XmlLoadResult {
  XmlFileStatus status = XmlFileStatus::kMissing;
  std::string description;  // why it is not kLoaded, for the log

  explicit operator bool() const noexcept { return status == XmlFileStatus::kLoaded; }
};

// Reads the whole file into bytes: kLoaded, kMissing, kUnreadable, or kDamaged when it is
// larger than maxSize (nothing is allocated for it then).
XmlLoadResult ReadXmlFileBytes(const std::filesystem::path& path, std::string& bytes,
                               std::size_t maxSize = kMaxXmlFileSize);

// Parses a whole file's bytes into document, as LoadXmlFile does: kLoaded or kDamaged (not a
// well-formed document with a root element, or more than maxSize bytes); the description
// names the source for the log.
XmlLoadResult ParseXmlBytes(std::string_view bytes, pugi::xml_document& document,
                            std::string_view sourceName, std::size_t maxSize = kMaxXmlFileSize);

// Loads the whole file into document (any encoding pugixml detects from the byte-order mark
// or the declaration). Comments and processing instructions are kept, so that a later save
// writes back what it did not understand. On any status but kLoaded the document is empty.
XmlLoadResult LoadXmlFile(const std::filesystem::path& path, pugi::xml_document& document,
                          std::size_t maxSize = kMaxXmlFileSize);

// The bytes SaveXmlFile writes: FF FE, the declaration and every node of the document in
// UTF-16LE without indentation, then CR LF. The document's own declaration is replaced by
// ours, which names the encoding the bytes really have.
std::string XmlFileBytes(const pugi::xml_document& document);

// Writes XmlFileBytes atomically with owner-only permissions. Throws Error(kFileError).
void SaveXmlFile(const std::filesystem::path& path, const pugi::xml_document& document);

}  // namespace qrv
