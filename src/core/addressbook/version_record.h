// TQRVVersion: a program's version, beta version and protocol version, and the small XML
// document in which the console and a server swap them after a logon.
#pragma once

#include <cstdint>
#include <mutex>
#include <span>
#include <string>


namespace qrv {

// The three numbers of a version record, copied out of one under its lock.
struct VersionValues {
  std::int32_t version = 0;
  std::int32_t betaVersion = 0;
  std::int32_t protocolVersion = 0;

  friend bool operator==(const VersionValues&, const VersionValues&) = default;
};

// This console: version 4120, beta 0, protocol 1.
inline constexpr VersionValues kConsoleVersion{4120, 0, 1};

// What a console records for a server too old to send its own record (below 3405).
inline constexpr VersionValues kLegacyServerVersion{3300, 0, 1};

// The root element of the document, and the "version" attribute it carries whatever record
// is written (the writer's own version, not the record's).
inline constexpr const char* kVersionRootName = "qrv_version";

// A version record guarded by its own lock (FLocker): a logon thread fills a connection's
// record while the main thread may read it.
class TQRVVersion {
 public:
  TQRVVersion() = default;
  explicit TQRVVersion(const VersionValues& values) { Set(values); }

  TQRVVersion(const TQRVVersion&) = delete;
  TQRVVersion& operator=(const TQRVVersion&) = delete;

  // Stores the values and marks the record as holding real values.
  void Set(const VersionValues& values);
  VersionValues Get() const;
  bool Inited() const;

  // Reads a received document: each of the three elements found among the root's children
  // replaces its field (a missing one, or one whose text is not a decimal integer, leaves
  // its field as it was), then the record counts as inited. An empty block is ignored
  // entirely. False, record unchanged, for bytes that are not an XML document with a root.
  bool ReadDocument(std::span<const std::uint8_t> bytes);

 private:
  mutable std::mutex FLocker;
  std::int32_t FVersion = 0;
  std::int32_t FBetaVersion = 0;
  std::int32_t FProtocolVersion = 0;
  bool FInited = false;
};

// The document for the values: FF FE, then in UTF-16LE the declaration naming UTF-16 and
//   <qrv_version version="4120"><version>V</version><beta_version>B</beta_version>
//   <protocol_version>P</protocol_version></qrv_version>
// without line breaks, then CR LF.
std::string VersionDocumentBytes(const VersionValues& values);

// A document this long is not a version record; the block is refused before it is read.
inline constexpr std::size_t kMaxVersionDocumentBytes = 64 * 1024;

}  // namespace qrv
