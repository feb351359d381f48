// The drag-and-drop channel's messages: their document, the list of message 7 and one round.
#include "core/dnd/dnd_messages.h"

#include <pugixml.hpp>

#include <charconv>

#include "core/addressbook/xml_file.h"
#include "core/base/error.h"
#include "core/wire/base64_digest.h"
#include "core/wire/block_cipher.h"
#include "core/wire/text_encoding.h"
#include "core/wire/wire_units.h"

namespace qrv {
namespace {

constexpr const char* kCodeElement = "code";
constexpr const char* kParam1Element = "param_1";
constexpr const char* kParam2Element = "param_2";
constexpr const char* kDataElement = "data";

// value stays unchanged when the element is missing or its text is not a whole integer: "-3" is
// read, "12x" is not.
void ReadInteger(const pugi::xml_node& root, const char* name, std::int32_t& value) {
  const pugi::xml_node element = root.child(name);
  if (!element) return;
  const std::string_view text = element.text().get();
  std::int32_t parsed = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
  if (error == std::errc() && end == text.data() + text.size()) value = parsed;
}

}  // namespace

// All four elements are always written. param_2 and data are left empty when there is nothing to
// put in them, and data is base64.
std::string TDnDMessage::Serialize() const {
  pugi::xml_document document;
  pugi::xml_node root = document.append_child(kDnDRootName);
  root.append_attribute("version").set_value(std::string(kXmlFileVersion).c_str());
  root.append_child(kCodeElement).text().set(Code);
  root.append_child(kParam1Element).text().set(Param1);
  pugi::xml_node param2 = root.append_child(kParam2Element);
  if (!Param2.empty()) param2.text().set(Param2.c_str());
  pugi::xml_node data = root.append_child(kDataElement);
  if (!Data.empty()) data.text().set(EncodeBytesBase64(Data).c_str());
  return XmlFileBytes(document);
}

bool TDnDMessage::UnSerialize(std::span<const std::uint8_t> bytes) {
  // An empty body counts as success and leaves every field as it was.
  if (bytes.empty()) return true;
  pugi::xml_document document;
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (!ParseXmlBytes(text, document, "drag-and-drop message", kMaxDnDBlock)) return false;
  const pugi::xml_node root = document.document_element();
  std::optional<std::vector<std::uint8_t>> data;
  // data is decoded before any field is assigned, so bad base64 returns false with the message
  // untouched.
  if (const pugi::xml_node element = root.child(kDataElement)) {
    ByteBuffer decoded;
    if (!DecodeBytesBase64(element.text().get(), decoded)) return false;
    data = decoded.ToVector();
  }
  // Missing or unparsable elements keep the fields' previous values.
  ReadInteger(root, kCodeElement, Code);
  ReadInteger(root, kParam1Element, Param1);
  if (const pugi::xml_node element = root.child(kParam2Element)) Param2 = element.text().get();
  if (data) Data = std::move(*data);
  return true;
}

bool SendDnDTurn(IByteStream& stream, const SessionKeyHandle& key, const TDnDMessage* message) {
  // A turn with nothing to send is the integer 0, which ReceiveDnDTurn reads as no message.
  if (message == nullptr) {
    SendInteger(stream, 0);
    return true;
  }
  ByteBuffer block(message->Serialize());
  // If encryption fails, nothing is sent. The false return makes the worker end the session.
  if (!EncryptBlock(key, block)) return false;
  SendBlock(stream, block);
  return true;
}

std::optional<TDnDMessage> ReceiveDnDTurn(IByteStream& stream, const SessionKeyHandle& key) {
  // The turn begins with a length. Zero or negative means the server had nothing this round.
  const std::int32_t length = ReceiveInteger(stream);
  if (length <= 0) return std::nullopt;
  // The length is checked against kMaxDnDBlock before the buffer is sized, so a hostile prefix
  // cannot force a large allocation.
  if (static_cast<std::size_t>(length) > kMaxDnDBlock) {
    throw Error(ErrorKind::kProtocolError,
                "drag-and-drop message of " + std::to_string(length) + " bytes");
  }
  ByteBuffer block;
  block.ResizeForOverwrite(static_cast<std::size_t>(length));
  stream.ReadExact({block.Data(), block.Size()});
  if (!DecryptBlock(key, block)) {
    throw Error(ErrorKind::kProtocolError, "drag-and-drop message does not decrypt");
  }
  TDnDMessage message;
  // A block that decrypts to nothing, or to text that is not a message document, ends the channel
  // with a protocol error.
  if (block.Empty() || !message.UnSerialize(block.Bytes())) {
    throw Error(ErrorKind::kProtocolError, "drag-and-drop message is not a message document");
  }
  return message;
}

std::vector<std::uint8_t> WriteDnDFileList(const std::vector<std::string>& textForms) {
  // The two bytes FF FE mark UTF-16LE. Each item follows in UTF-16LE, ended by CRLF.
  std::string bytes = "\xFF\xFE";
  for (const std::string& item : textForms)
    bytes += Utf16LeBytes(item + "\r\n");
  return {bytes.begin(), bytes.end()};
}

std::optional<std::vector<std::string>> ReadDnDFileList(std::span<const std::uint8_t> data,
                                                        std::size_t maxItems) {
  // A leading FF FE mark is skipped if present.
  if (data.size() >= 2 && data[0] == 0xFF && data[1] == 0xFE) data = data.subspan(2);
  const std::string text = ReadUtf16Text(data);
  std::vector<std::string> items;
  std::size_t start = 0;
  while (start < text.size()) {
    // Text is split on either CR or LF, and empty pieces are skipped, so "a\r\nb" gives {"a","b"}
    // with no empty item between.
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) end = text.size();
    if (end > start) {
      // One item more than maxItems rejects the whole list. With maxItems 0, any non-empty item
      // returns nullopt.
      if (items.size() == maxItems) return std::nullopt;
      items.push_back(text.substr(start, end - start));
    }
    start = end + 1;
  }
  return items;
}

std::vector<std::string> SplitDnDLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    // Lines are split the same way as the file list, but with no limit on their count.
    if (end > start) lines.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

}  // namespace qrv
