// The console session's messages.
#include "core/tools/telnet_messages.h"

#include "core/base/error.h"
#include "core/wire/block_cipher.h"
#include "core/wire/wire_units.h"

namespace qrv {

void SendModeUnchanged(IByteStream& stream) {
  SendInteger(stream, kTelnetModeUnchanged);
}

void SendModeChange(IByteStream& stream, std::int32_t mode) {
  SendInteger(stream, kTelnetModeChange);
  SendInteger(stream, mode);
}

std::int32_t ReceiveModeAnswer(IByteStream& stream) {
  return ReceiveInteger(stream);
}

std::optional<std::int32_t> ReceiveModeRequest(IByteStream& stream) {
  const std::int32_t request = ReceiveInteger(stream);
  // Integer 0 ends the request here. Only integer 1 is followed by the mode, which is read next.
  if (request == kTelnetModeUnchanged) return std::nullopt;
  if (request != kTelnetModeChange) {
    throw Error(ErrorKind::kProtocolError,
                "console session: round opened with " + std::to_string(request));
  }
  return ReceiveInteger(stream);
}

void SendModeAnswer(IByteStream& stream, std::int32_t answer) {
  SendInteger(stream, answer);
}

bool SendTelnetOutput(IByteStream& stream, const SessionKeyHandle& key, std::u16string_view text) {
  // Empty text goes out as integer 0 without using the key, so a received length of 0 means no
  // output.
  if (text.empty()) {
    SendInteger(stream, 0);
    return true;
  }
  ByteBuffer block;
  // Two bytes per code unit, plus room for the cipher's padding.
  block.Reserve(text.size() * 2 + 32);
  for (const char16_t unit : text) {
    // Low byte first (UTF-16LE): 'A', 0x0041, becomes 41 00.
    const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(unit & 0xFF),
                                   static_cast<std::uint8_t>(unit >> 8)};
    block.Write(bytes, 2);
  }
  if (!EncryptBlock(key, block)) return false;
  SendBlock(stream, block);
  return true;
}

TelnetBlockStatus ReceiveTelnetOutput(IByteStream& stream, const SessionKeyHandle& key,
                                      ByteBuffer& block, std::u16string& text,
                                      std::size_t maxLength) {
  text.clear();
  const std::int32_t length = ReceiveInteger(stream);
  if (length == 0) return TelnetBlockStatus::kOk;
  // The length is checked before anything is read or allocated. On kTooLong the N announced bytes
  // are left unread in the stream.
  if (length < 0 || static_cast<std::size_t>(length) > maxLength)
    return TelnetBlockStatus::kTooLong;
  block.Clear();
  block.ResizeForOverwrite(static_cast<std::size_t>(length));
  stream.ReadExact({block.Data(), block.Size()});
  if (!DecryptBlock(key, block)) return TelnetBlockStatus::kDecryptFailed;
  const std::size_t units = block.Size() / 2;  // an odd last byte belongs to no character
  text.resize(units);
  const std::uint8_t* bytes = block.Data();
  for (std::size_t i = 0; i < units; ++i)
    text[i] = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
  return TelnetBlockStatus::kOk;
}

bool SendTelnetInput(IByteStream& stream, const SessionKeyHandle& key, std::string_view line) {
  // As with the output, an empty line is sent as integer 0 without using the key.
  if (line.empty()) {
    SendInteger(stream, 0);
    return true;
  }
  ByteBuffer block;
  if (!EncryptText(key, line, block)) return false;
  SendBlock(stream, block);
  return true;
}

std::optional<std::string> ReceiveTelnetInput(IByteStream& stream, const SessionKeyHandle& key) {
  ByteBuffer block;
  // ReceiveBlock applies the kMaxTelnetInputBlock limit. An empty block stands for the integer 0
  // that an empty line sends.
  ReceiveBlock(stream, block, kMaxTelnetInputBlock);
  if (block.Empty()) return std::nullopt;
  block.Rewind();
  std::string line;
  if (!DecryptText(key, block, line)) {
    throw Error(ErrorKind::kCryptoError, "console session: a command line did not decrypt");
  }
  return line;
}

}  // namespace qrv
