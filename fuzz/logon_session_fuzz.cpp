// A hostile server's side of a logon session: whatever it sends, the logon thread ends with
// the protocol's own errors only, and leaves the record holding its old key, no key, or the
// key this logon made (never anything else), and a logged-on result always with a key.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "core/base/error.h"
#include "core/session/auth_thread.h"
#include "core/wire/memory_byte_stream.h"

namespace {

// Fixed keys keep the run the same from one time to the next.
qrv::SessionKeyHandle FixedKey(qrv::SessionCipher cipher) {
  static const std::uint8_t kBytes[32] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11,
                                          12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22,
                                          23, 24, 25, 26, 27, 28, 29, 30, 31, 32};
  return std::make_shared<qrv::SessionKey>(cipher,
                                           std::span(kBytes, qrv::SessionKeyLength(cipher)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte picks the chunking, whether the record holds a key from an earlier
  // logon, whether it logs on or only checks, and the console's options.
  const std::uint8_t control = data[0];
  static qrv::NoConnections book;
  static const qrv::platform::AnsiCodePage codePage;
  qrv::LogonEnvironment environment{qrv::RouteEnvironment{book, codePage}};
  environment.securityLevel = (control & 0x40) != 0 ? 2 : 3;
  environment.refuseWeakEncryption = (control & 0x80) != 0;
  qrv::SessionKeyHandle generated;
  environment.generateKey = [&](qrv::SessionCipher cipher) {
    generated = FixedKey(cipher);
    return generated;
  };

  const auto record = qrv::TQRVConnection::Create(nullptr);
  record->FConnectionID = "{FUZZ}";
  const qrv::SessionKeyHandle held =
      (control & 0x10) != 0 ? FixedKey(qrv::SessionCipher::kRc4_40) : nullptr;
  record->SetSecretKey(held);

  qrv::TAuthThread thread(record,
                          qrv::LogonRequest().NeedLogon((control & 0x20) == 0).AllowInteract(true),
                          environment);
  thread.FPassword = "password";
  qrv::MemoryByteStream stream(std::span(data + 1, size - 1));
  stream.SetMaxChunk(control & 7);
  try {
    thread.Converse(stream);
  } catch (const qrv::Error&) {
    // The protocol's own errors end a logon; the results gathered so far stand.
  }
  const qrv::SessionKeyHandle now = record->SecretKey();
  if (now != nullptr && now != held && now != generated) std::abort();
  if (thread.LogedOn && thread.FCipher && now == nullptr) std::abort();
  if (now != nullptr && now->IsRevoked()) std::abort();
  return 0;
}
