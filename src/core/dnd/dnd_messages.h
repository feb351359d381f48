// The drag-and-drop channel (session code 13): its message record TDnDMessage, the XML document
// a message travels as, the list of dragged entries that message 7 carries, and one round of
// the channel, written and read by the console and the server peer with the same functions.
//
// After the session code and the connection ID line, the server paces the channel:
//
//   S->V  integer n; when n > 0, n bytes: a message document, encrypted as one block
//   V->S  integer 0 (nothing to say) or one encrypted block holding a message document
//
// and so on, round after round, until one side closes the connection.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/filetransfer/ftp_codec.h"
#include "core/wire/byte_stream.h"
#include "core/wire/session_key.h"

namespace qrv {

// The message codes.
inline constexpr std::int32_t kDnDDragEntered = 1;  // V->S: a local drag entered the screen
inline constexpr std::int32_t kDnDDropped = 2;      // S->V: dropped; upload to Param2
inline constexpr std::int32_t kDnDUploadDone = 3;   // V->S: that upload succeeded
inline constexpr std::int32_t kDnDEnd = 4;          // S->V: the exchange is over
inline constexpr std::int32_t kDnDReady = 5;        // S->V: ready; forward the drag's moves
inline constexpr std::int32_t kDnDDragOut = 6;      // V->S: left the window, button held;
                                                    //       Param1: the monitor shown
inline constexpr std::int32_t kDnDFilesOut = 7;     // S->V: files dragged on the remote
                                                    //       desktop; Param2: their paths, one
                                                    //       per line; Data: their text forms

// The root element of a message document; it carries version="4120".
inline constexpr const char* kDnDRootName = "qrv_dnd_message";

// A message block longer than this is not one of ours: message 7 carries the text forms of
// the dragged entries in Base64, and 16 MiB holds tens of thousands of them.
inline constexpr std::size_t kMaxDnDBlock = 16 * 1024 * 1024;
// The dragged entries of message 7 are a file list like those of the file-transfer session,
// with the same cap on the number of items.
inline constexpr std::size_t kMaxDnDListItems = kMaxListItems;

// One message of the channel.
struct TDnDMessage {
  std::int32_t Code = 0;
  std::int32_t Param1 = 0;
  std::string Param2;              // UTF-8 in memory
  std::vector<std::uint8_t> Data;  // raw bytes (Base64 only in the document)

  // The document: FF FE, then in UTF-16LE
  //   <?xml version="1.0" encoding="UTF-16"?><qrv_dnd_message version="4120"><code>C</code>
  //   <param_1>P</param_1><param_2>TEXT</param_2><data>BASE64</data></qrv_dnd_message>
  // without line breaks, then CR LF. An empty Param2 or Data gives an empty element.
  std::string Serialize() const;
  // Reads a document: each of the four elements found among the root's children replaces
  // its field; a missing one (or a number that does not read) leaves its field as it was.
  // Empty bytes are not read at all (true, nothing changed). False, the message unchanged,
  // for bytes that are not an XML document with a root or a "data" that is not Base64.
  [[nodiscard]] bool UnSerialize(std::span<const std::uint8_t> bytes);

  friend bool operator==(const TDnDMessage&, const TDnDMessage&) = default;
};

// Sends one turn of a round: the message as an encrypted block, or integer 0 without one.
// False, having sent nothing, when the key cannot encrypt.
[[nodiscard]] bool SendDnDTurn(IByteStream& stream, const SessionKeyHandle& key,
                               const TDnDMessage* message);
// Receives one turn: nullopt for an integer n <= 0. Throws Error(kProtocolError) for a block
// longer than kMaxDnDBlock (before reading it), one that does not decrypt, or a document that
// does not read; a broken connection throws as the stream does.
std::optional<TDnDMessage> ReceiveDnDTurn(IByteStream& stream, const SessionKeyHandle& key);

// The Data of message 7: FF FE, then each text form in UTF-16LE followed by CR LF.
std::vector<std::uint8_t> WriteDnDFileList(const std::vector<std::string>& textForms);
// Reads it: a leading FF FE is skipped, the rest is UTF-16LE split at CR LF, a lone CR or a
// lone LF (a last item without a line end counts; empty items are dropped). nullopt when it
// holds more than maxItems items.
std::optional<std::vector<std::string>> ReadDnDFileList(std::span<const std::uint8_t> data,
                                                        std::size_t maxItems = kMaxDnDListItems);
// The lines of Param2 (CR LF, CR or LF; empty lines dropped).
std::vector<std::string> SplitDnDLines(std::string_view text);

}  // namespace qrv
