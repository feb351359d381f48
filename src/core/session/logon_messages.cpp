// The logon session's messages.
#include "core/session/logon_messages.h"

#include "core/session/proof_texts.h"
#include "core/wire/block_cipher.h"
#include "core/wire/text_encoding.h"
#include "core/wire/wire_units.h"

namespace qrv {

// Maps the level a server demands to the key kind the console generates: levels 1 and 2 share
// RC4-40 and level 3 gets AES-256. Any other value, 0 and 4 included, gives an empty optional.
std::optional<SessionCipher> CipherForSecurityLevel(std::int32_t level) noexcept {
  switch (level) {
    case 1:
    case 2:
      return SessionCipher::kRc4_40;
    case 3:
      return SessionCipher::kAes256;
    default:
      return std::nullopt;
  }
}

// The switch names both enumerators; the final return is reached only for a value cast outside the
// enum.
std::string_view SessionCipherName(SessionCipher cipher) noexcept {
  switch (cipher) {
    case SessionCipher::kRc4_40:
      return "RC4-40";
    case SessionCipher::kAes256:
      return "AES-256";
  }
  return "unknown";
}

ByteBuffer LogonProofBlock(const SessionKeyHandle& key) {
  ByteBuffer block;
  if (EncryptText(key, kLogonProofText, block)) return block;
  // No key (or a revoked one): the server cannot be shown anything, but it waits for a
  // block, so it gets the first byte of the text's UTF-16 form.
  block.Clear();
  // Only one byte of the UTF-16 text is written. IsLogonProof wants the whole proof text, so this
  // block cannot prove anything, yet the server still receives the block it waits for.
  const std::string utf16 = Utf16LeBytes(kLogonProofText);
  block.Write(utf16.data(), 1);
  block.Rewind();
  return block;
}

// Holds only when the block decrypts under the server's key and gives exactly the proof text. A
// wrong key, the one-byte fallback block or any other text gives false.
bool IsLogonProof(const SessionKeyHandle& key, std::span<const std::uint8_t> block) {
  ByteBuffer buffer(block);
  std::string text;
  return DecryptText(key, buffer, text) && text == kLogonProofText;
}

// Writes in the order ReceiveLogonStatus reads. For example, a marker with server version 3405,
// protocol version 2 and status 1 sends 777, 3405, 2, 1; without the marker only 1 is sent.
void SendLogonStatus(IByteStream& stream, const LogonStatus& status) {
  if (status.marker) {
    SendInteger(stream, kVersionMarker);
    SendInteger(stream, status.serverVersion);
    SendInteger(stream, status.protocolVersion);
  }
  SendInteger(stream, status.status);
}

// The first integer is taken as the status and replaced only when it equals kVersionMarker, so one
// reader handles both servers that send versions and servers that send the status alone.
LogonStatus ReceiveLogonStatus(IByteStream& stream) {
  LogonStatus status;
  status.status = ReceiveInteger(stream);
  if (status.status == kVersionMarker) {
    status.marker = true;
    status.serverVersion = ReceiveInteger(stream);
    status.protocolVersion = ReceiveInteger(stream);
    status.status = ReceiveInteger(stream);
  }
  return status;
}

namespace {

// Both key blob receivers go through here, each passing its own limit to ReceiveBlock.
std::vector<std::uint8_t> ReceiveBytes(IByteStream& stream, std::size_t maxLength) {
  ByteBuffer block;
  ReceiveBlock(stream, block, maxLength);
  return block.ToVector();
}

}  // namespace

std::vector<std::uint8_t> ReceivePublicKeyBlob(IByteStream& stream) {
  return ReceiveBytes(stream, kMaxPublicKeyBlobBytes);
}

std::vector<std::uint8_t> ReceiveSimpleBlob(IByteStream& stream) {
  return ReceiveBytes(stream, kMaxSimpleBlobBytes);
}

bool SendPasswordBlock(IByteStream& stream, const SessionKeyHandle& key, std::string_view password,
                       const platform::AnsiCodePage& codePage) {
  ByteBuffer block;
  if (!EncryptAnsiText(key, password, codePage, block)) return false;
  SendBlock(stream, block);
  return true;
}

std::optional<std::string> ReceivePasswordBlock(IByteStream& stream, const SessionKeyHandle& key,
                                                const platform::AnsiCodePage& codePage) {
  ByteBuffer block;
  ReceiveBlock(stream, block, kMaxPasswordBlockBytes);
  // Returns the empty password without decrypting, because an empty password encrypts to an empty
  // block.
  if (block.Empty()) return std::string();
  block.Rewind();
  if (!DecryptBlock(key, block)) return std::nullopt;
  return ReadAnsiText(block.Bytes(), codePage);
}

bool SendNtlmToken(IByteStream& stream, const SessionKeyHandle& key,
                   std::span<const std::uint8_t> token) {
  ByteBuffer block(token);
  if (!EncryptBlock(key, block)) return false;
  SendBlock(stream, block);
  return true;
}

// Has no empty-block shortcut, unlike the password block: an empty block goes to DecryptBlock and
// the call gives an empty optional.
std::optional<std::vector<std::uint8_t>> ReceiveNtlmToken(IByteStream& stream,
                                                          const SessionKeyHandle& key) {
  ByteBuffer block;
  ReceiveBlock(stream, block, kMaxNtlmTokenBlockBytes);
  if (!DecryptBlock(key, block)) return std::nullopt;
  return block.ToVector();
}

void SendVersionRecord(IByteStream& stream, const VersionValues& values) {
  const std::string document = VersionDocumentBytes(values);
  SendBlock(stream,
            std::span(reinterpret_cast<const std::uint8_t*>(document.data()), document.size()));
}

// ReadDocument alone decides the result.
bool ReceiveVersionRecord(IByteStream& stream, TQRVVersion& record) {
  ByteBuffer block;
  ReceiveBlock(stream, block, kMaxVersionDocumentBytes);
  return record.ReadDocument(block.Bytes());
}

}  // namespace qrv
