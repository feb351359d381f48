// The server-upgrade session's messages, shared by the console and the server peer.
#include "core/session/upgrade_messages.h"

#include "core/base/error.h"
#include "core/wire/block_cipher.h"
#include "core/wire/text_encoding.h"

namespace qrv {

void SendUpgradeAcceptance(IByteStream& stream, bool accepted) {
  // The server sends 1 to accept and 0 to refuse.
  SendInteger(stream, accepted ? kUpgradeAccepted : kUpgradeRefused);
}

bool ReceiveUpgradeAcceptance(IByteStream& stream) {
  // Any integer other than 1 counts as a refusal.
  return ReceiveInteger(stream) == kUpgradeAccepted;
}

void SendUpgradeAction(IByteStream& stream, std::int32_t action) {
  // The value is sent as given, with no range check on this side.
  SendInteger(stream, action);
}

std::int32_t ReceiveUpgradeAction(IByteStream& stream) {
  return ReceiveInteger(stream);
}

std::optional<UpgradeAction> UpgradeActionOf(std::int32_t action) noexcept {
  // Valid actions are 0 to 3 inclusive. For example, 4 or -1 gives nullopt.
  if (action < static_cast<int>(UpgradeAction::kInstall) ||
      action > static_cast<int>(UpgradeAction::kStop)) {
    return std::nullopt;
  }
  return static_cast<UpgradeAction>(action);
}

bool SendUpgradeFile(IByteStream& stream, const SessionKeyHandle& key, std::string_view fileName,
                     ByteBuffer& content, const platform::AnsiCodePage& codePage) {
  ByteBuffer name;
  // Both blocks are encrypted before anything is written, so a failure sends nothing. If the name
  // fails, the short-circuit leaves content untouched.
  if (!EncryptAnsiText(key, fileName, codePage, name) || !EncryptBlock(key, content)) return false;
  // On the wire: the mark 1, then the name block, then the content block.
  SendInteger(stream, kNextUpgradeFile);
  SendBlock(stream, name);
  SendBlock(stream, content);
  return true;
}

void SendUpgradeFilesEnd(IByteStream& stream) {
  SendInteger(stream, kNoMoreUpgradeFiles);
}

std::optional<UpgradeFile> ReceiveUpgradeFile(IByteStream& stream, const SessionKeyHandle& key,
                                              const platform::AnsiCodePage& codePage) {
  // Any integer other than 1, including the end mark 0, ends the file list.
  if (ReceiveInteger(stream) != kNextUpgradeFile) return std::nullopt;
  ByteBuffer name;
  ReceiveBlock(stream, name, kMaxUpgradeNameBlock);
  ByteBuffer content;
  ReceiveBlock(stream, content, kMaxUpgradeFile);
  // Both blocks are read from the stream before either is decrypted.
  if (!DecryptBlock(key, name) || !DecryptBlock(key, content)) {
    throw Error(ErrorKind::kCryptoError, "an upgrade file does not decrypt");
  }
  // The name is decoded from the session's code page. The content bytes are copied out of the
  // buffer.
  return UpgradeFile{ReadAnsiText(name.Bytes(), codePage),
                     std::vector<std::uint8_t>(content.Bytes().begin(), content.Bytes().end())};
}

void SendUpgradeFileStored(IByteStream& stream, bool stored) {
  SendInteger(stream, stored ? kUpgradeFileStored : kUpgradeFileNotStored);
}

std::int32_t ReceiveUpgradeFileStored(IByteStream& stream) {
  return ReceiveInteger(stream);
}

void SendUpgradeStopped(IByteStream& stream) {
  SendInteger(stream, kUpgradeStopped);
}

bool ReceiveUpgradeStopped(IByteStream& stream) {
  // True only when the server answers kUpgradeStopped, which is 0.
  return ReceiveInteger(stream) == kUpgradeStopped;
}

}  // namespace qrv
