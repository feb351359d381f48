// The logon session byte by byte: the server's side typed in from the message table and fed
// through an in-memory stream, the console's bytes compared with bytes typed in from the same
// table. Session keys are fixed (the interop notes' example keys), so that every encrypted
// block the console sends is known in advance; only the SIMPLEBLOB's padding is random, and
// it is checked by unwrapping it with the example RSA key E1.
#include "core/session/auth_thread.h"

#include <gtest/gtest.h>

#include <map>

#include "core/base/error.h"
#include "core/platform/ntlm_security.h"
#include "core/session/logon_outcome.h"
#include "core/wire/block_cipher.h"
#include "core/wire/key_blobs.h"
#include "core/wire/memory_byte_stream.h"
#include "cryptoapi_examples.h"
#include "support/hex_bytes.h"

namespace qrv {
namespace {

using Bytes = std::vector<std::uint8_t>;
using test::HexBytes;

// Joins the parts in order. Every expected wire sequence in this file is assembled from units this
// way.
Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts)
    out.insert(out.end(), part.begin(), part.end());
  return out;
}

// Copies the characters as bytes with no terminator; used for the CR LF-ended text lines.
Bytes Ascii(std::string_view text) {
  return {text.begin(), text.end()};
}

// A block holding an XML document: its length, FF FE, the ASCII text as UTF-16LE.
Bytes DocumentBlock(std::string_view text) {
  // Each character is followed by a zero byte, which is UTF-16LE only because the text is ASCII; a
  // non-ASCII character would be split wrongly.
  Bytes document = {0xFF, 0xFE};
  for (const char c : text) {
    document.push_back(static_cast<std::uint8_t>(c));
    document.push_back(0);
  }
  // The big-endian length counts the FF FE marker and the UTF-16 bytes, not the four length bytes.
  // For 3 characters it is 2 + 6 = 8, written 00 00 00 08.
  const auto size = static_cast<std::uint32_t>(document.size());
  Bytes block = {static_cast<std::uint8_t>(size >> 24), static_cast<std::uint8_t>(size >> 16),
                 static_cast<std::uint8_t>(size >> 8), static_cast<std::uint8_t>(size)};
  block.insert(block.end(), document.begin(), document.end());
  return block;
}

// The console's document ends in CR LF and the server's does not. Console bytes are compared
// exactly, so the line end is part of what the console must send.
const Bytes kConsoleDocument = DocumentBlock(
    "<?xml version=\"1.0\" encoding=\"UTF-16\"?><qrv_version version=\"4120\">"
    "<version>4120</version><beta_version>0</beta_version>"
    "<protocol_version>1</protocol_version></qrv_version>\r\n");
// Its version, beta_version and protocol_version are the VersionValues{4200, 3, 2} that the cases
// expect in the record once this document is read.
const Bytes kServerDocument = DocumentBlock(
    "<?xml version=\"1.0\" encoding=\"UTF-16\"?><qrv_version version=\"4200\">"
    "<version>4200</version><beta_version>3</beta_version>"
    "<protocol_version>2</protocol_version></qrv_version>");

// The example keys: RC4-40 01 02 03 04 05 (E3) and AES-256 00 01 .. 1f (E4).
SessionKeyHandle Rc4Key() {
  // Each call makes a new SessionKey with the same bytes. Revoking one handle therefore leaves the
  // others alone, and the test side can encrypt with its own copy.
  return std::make_shared<SessionKey>(SessionCipher::kRc4_40, HexBytes("0102030405"));
}
SessionKeyHandle AesKey() {
  return std::make_shared<SessionKey>(
      SessionCipher::kAes256,
      HexBytes("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f"));
}

// --- The units of the table, as they travel.
const Bytes kCode3 = HexBytes("00000003");
// The connection ID set in SetUp followed by CR LF; a record with another ID would make every
// console sequence differ.
const Bytes kIdLine = Ascii("{C}\r\n");
// The server's first integer: 0 when it holds no logon for this console, 1 when it wants the proof
// encrypted under the held key.
const Bytes kNoLogonHeld = HexBytes("00000000");
const Bytes kProofWanted = HexBytes("00000001");
const Bytes kLogOn = HexBytes("00000309");      // 777
const Bytes kCheckOnly = HexBytes("00000000");  // 0
// A MAC line of twelve hex digits; the cases expect the record to keep it exactly as sent.
const Bytes kMac = Ascii("02005E000001\r\n");
// The console's answer once the level is known: 1 to go on to the key exchange, 0 to stop.
const Bytes kGoOn = HexBytes("00000001");
const Bytes kRefuse = HexBytes("00000000");
// A length prefix followed by the E1 public key blob, as the server sends it before the console
// wraps its new key.
const Bytes kPublicKey = Cat({HexBytes("00000094"), HexBytes(test::kE1PublicKeyBlob)});
// The server's method number for a password logon; the Windows-account method is sent as 2.
const Bytes kPasswordMethod = HexBytes("00000001");
// The server's final verdict: 1 accepted, 0 refused.
const Bytes kAccepted = HexBytes("00000001");
const Bytes kRefused = HexBytes("00000000");
// The logon proof text "Quorvane-logon-proof!" as UTF-16LE under each example key.
const Bytes kProofUnderRc4 = HexBytes(
    "0000002a bf5434e6dc8c5f5a03a6ba59641cd82aa24f2b317bc3b9f2df40dda78b4357642579df4dad8a8a3c"
    "081d");
const Bytes kProofUnderAes = HexBytes(
    "00000030 6488f90e2c8793edc42e39697ae78e552260827abef6545673b48f5d49f7b9e581a3c45f9c930e5d"
    "1ec6822db752d9b9");
// The first byte of that text's UTF-16 form, for a console without a key.
const Bytes kProofPlaceholder = HexBytes("00000001 51");
// The password "CryptoAPI block!" under each example key (E3, E4).
const Bytes kPasswordUnderRc4 = HexBytes("00000010 ad263896c7e36c0a3c86b935657fd60b");
// The password is 16 characters, one whole AES block, so PKCS#5 padding adds a full block. That is
// why the AES form is longer than the RC4 form.
const Bytes kPasswordUnderAes =
    HexBytes("00000020 6e439b307ab95481a1b21db039e79e033e0a1b30bc01c0fac2e97f22a7dab16d");

// Builds the server's status unit: the log-on code, the server version, an integer 1, then the
// status in the low byte of a fourth integer. Only 3404 picks its own version bytes; every other
// value gets the bytes the cases use for 4120. Status is cast to one byte, so only values below
// 256 fit.
Bytes Status(std::uint32_t version, std::uint32_t status) {
  return Cat({kLogOn,
              HexBytes("0000" + std::string(version == 3404 ? "0d4c" : "1018")),
              HexBytes("00000001"),
              {0, 0, 0, static_cast<std::uint8_t>(status)}});
}

// Where the console's SIMPLEBLOB sits in its output: after `before`, then `after`.
struct ConsoleWire {
  // Bytes the console sends before its SIMPLEBLOB. With no blob, the output must equal `before`
  // then `after` exactly.
  Bytes before;
  std::optional<SessionCipher> simpleBlob;  // none: the console sends no key
  Bytes after;
};

// Whether the record holds an RC4 key before the session starts.
enum class HeldKey { kNone, kRc4 };
// The record's key afterwards. kUnchanged means the held key is kept and not revoked. kNone means
// no key, with the held and any generated key revoked. kNew means the generated key, with the held
// one revoked.
enum class KeyAfter { kUnchanged, kNone, kNew };

// One session. Designated initializers in the tables set only what differs from these defaults, so
// a case that names no key result expects the held key unchanged.
struct Case {
  const char* name = "";
  LogonOutcome outcome = LogonOutcome::kFailed;
  bool needLogon = true;
  HeldKey held = HeldKey::kNone;
  // The console's own level. The cases show a server level above it ending in kLevelTooHigh with a
  // refusal sent.
  std::int32_t consoleLevel = 3;
  bool refuseWeak = false;
  Bytes server{};
  ConsoleWire console{};
  // Results.
  bool logedOn = false;
  bool needPassword = false;
  bool needDomain = false;
  std::int32_t serverVersion = 0;
  std::int32_t level = 0;
  bool weakRefused = false;
  KeyAfter key = KeyAfter::kUnchanged;
  std::optional<VersionValues> version = std::nullopt;  // the record's, if inited
  // The MAC the record must hold afterwards; it stays empty when no MAC line was kept.
  std::string mac = {};
};

// The members are declared in this order so that book_ and codePage_ exist before environment_ is
// built from them. e1_ is the private side of the example RSA key, rebuilt from its primes.
class AuthThreadTest : public ::testing::Test {
 protected:
  NoConnections book_;
  platform::AnsiCodePage codePage_;
  LogonEnvironment environment_{RouteEnvironment{book_, codePage_}};
  ConnectionPtr record_ = TQRVConnection::Create(nullptr);
  const RsaKeyPair e1_ = RsaKeyPair::FromPrimes(HexBytes(test::kE1P), HexBytes(test::kE1Q));
  std::string authUser_;  // the Windows account's user; empty: the current user

  void SetUp() override {
    // Must match kIdLine, which every console sequence begins with after the code.
    record_->FConnectionID = "{C}";
    record_->Edit([&](ConnectionSettings& settings) { settings.Caption = "reception"; });
  }

  // Runs the session on the case's server bytes, whole and then one byte at a time.
  void RunCase(const Case& c) {
    // Per the trace label, chunk 0 hands the server bytes over whole and 1 one byte per read. This
    // checks that the session copes with reads that return only part of a unit.
    for (const std::size_t chunk : {0, 1}) {
      SCOPED_TRACE(chunk == 0 ? "whole" : "byte by byte");
      // Each pass gets a fresh held key, so a key revoked in the first pass is not seen again. The
      // version is reset to zero so the pass can show whether the session wrote it.
      const SessionKeyHandle held = c.held == HeldKey::kRc4 ? Rc4Key() : nullptr;
      record_->SetSecretKey(held);
      record_->FVersion.Set({0, 0, 0});
      environment_.securityLevel = c.consoleLevel;
      environment_.refuseWeakEncryption = c.refuseWeak;
      SessionKeyHandle generated;
      // Hands out the example key for the chosen cipher and remembers it. The fixed key makes
      // every encrypted block predictable, and keeping it lets the blob and the key's revocation
      // be checked.
      environment_.generateKey = [&](SessionCipher cipher) {
        generated = cipher == SessionCipher::kRc4_40 ? Rc4Key() : AesKey();
        return generated;
      };
      TAuthThread thread(record_, qrv::LogonRequest().NeedLogon(c.needLogon).AllowInteract(true),
                         environment_);
      // The password whose cipher text is kPasswordUnderRc4 or kPasswordUnderAes. The account
      // fields are used only by the Windows-account method, where an empty user means the current
      // user.
      thread.FPassword = "CryptoAPI block!";
      thread.FAuthUser = authUser_;
      thread.FAuthDomain = "OFFICE";
      thread.FAuthPassword = "account secret";
      MemoryByteStream stream(c.server);
      stream.SetMaxChunk(chunk);
      thread.Converse(stream);

      // Fails when the server sent bytes the console never read, for example when the console
      // stops earlier than the case expects.
      EXPECT_EQ(stream.UnreadInput(), 0u) << "the console stopped reading early";
      ExpectConsoleWire(stream.Output(), c.console, generated);
      EXPECT_TRUE(thread.ServerExists);
      // On failure, prints the outcome's text as well as its value.
      EXPECT_EQ(OutcomeOf(thread), c.outcome) << LogonOutcomeText(OutcomeOf(thread));
      EXPECT_EQ(thread.LogedOn, c.logedOn);
      EXPECT_EQ(thread.FNeedPassword, c.needPassword);
      EXPECT_EQ(thread.FNeedDomain, c.needDomain);
      EXPECT_EQ(thread.FQRVServerVersion, c.serverVersion);
      EXPECT_EQ(thread.FSecurityLevel, c.level);
      EXPECT_EQ(thread.FWeakRefused, c.weakRefused);
      EXPECT_EQ(record_->MAC(), c.mac);

      // Checks the record's key against the case's expectation, including which handles were
      // revoked.
      const SessionKeyHandle now = record_->SecretKey();
      switch (c.key) {
        case KeyAfter::kUnchanged:
          EXPECT_EQ(now, held);
          if (held) {
            EXPECT_FALSE(held->IsRevoked());
          }
          break;
        case KeyAfter::kNone:
          EXPECT_EQ(now, nullptr);
          if (held) {
            EXPECT_TRUE(held->IsRevoked());
          }
          if (generated) {
            EXPECT_TRUE(generated->IsRevoked());
          }
          break;
        case KeyAfter::kNew:
          ASSERT_NE(now, nullptr);
          EXPECT_EQ(now, generated);
          EXPECT_FALSE(now->IsRevoked());
          if (held) {
            EXPECT_TRUE(held->IsRevoked());
          }
          // The thread's cipher must be the cipher of the key the record now holds.
          EXPECT_EQ(thread.FCipher, now->Cipher());
          break;
      }
      // With no version expected, the record must still hold the zeros set before the session.
      if (c.version) {
        EXPECT_EQ(record_->FVersion.Get(), *c.version);
      } else {
        EXPECT_EQ(record_->FVersion.Get(), (VersionValues{0, 0, 0}));
      }
      // Clears the MAC so the second pass cannot succeed on the first pass's value.
      record_->SetMAC("");
    }
  }

  // With no blob, the output is compared whole. Otherwise the blob's padding is random, so the
  // output is sliced: `before`, the fixed 16-byte start, and `after` are compared exactly. The
  // blob is then unwrapped with e1_ and its key bytes compared with the generated key.
  void ExpectConsoleWire(const Bytes& output, const ConsoleWire& wire,
                         const SessionKeyHandle& generated) {
    if (!wire.simpleBlob) {
      EXPECT_EQ(output, Cat({wire.before, wire.after}));
      return;
    }
    // Block length 140, then the blob: header, ALG_ID of the key, CALG_RSA_KEYX, RSA text.
    const Bytes header = *wire.simpleBlob == SessionCipher::kRc4_40
                             ? HexBytes("0000008c 01020000 01680000 00a40000")
                             : HexBytes("0000008c 01020000 10660000 00a40000");
    constexpr std::size_t kBlobBytes = 4 + 140;
    // Checking the total size first keeps the slices below inside the output.
    ASSERT_EQ(output.size(), wire.before.size() + kBlobBytes + wire.after.size());
    const auto blobStart = output.begin() + static_cast<std::ptrdiff_t>(wire.before.size());
    const auto blobEnd = blobStart + kBlobBytes;
    EXPECT_EQ(Bytes(output.begin(), blobStart), wire.before);
    EXPECT_EQ(Bytes(blobStart, blobStart + 16), header);
    EXPECT_EQ(Bytes(blobEnd, output.end()), wire.after);
    // Skips the 4-byte length prefix, because only the blob itself is unwrapped.
    const auto unwrapped = e1_.ImportSimpleBlob(Bytes(blobStart + 4, blobEnd));
    ASSERT_TRUE(unwrapped) << unwrapped.description;
    // Null here means generateKey was never called, so no key exchange took place.
    ASSERT_NE(generated, nullptr);
    EXPECT_EQ(Bytes(unwrapped.value->KeyBytes().begin(), unwrapped.value->KeyBytes().end()),
              Bytes(generated->KeyBytes().begin(), generated->KeyBytes().end()));
  }
};

TEST_F(AuthThreadTest, StatusChecksAndLogonsThatEndBeforeTheKeyExchange) {
  // No console sequence here contains a blob, and no case names a key result. A held key must
  // therefore be neither replaced nor revoked, even when the logon ends refused or failed.
  const Case cases[] = {
      {.name = "status check of a console the server does not know: one integer back",
       .outcome = LogonOutcome::kServerAnswered,
       .needLogon = false,
       .server = Cat({kNoLogonHeld, HexBytes("00000000")}),
       .console = {Cat({kCode3, kIdLine, kCheckOnly}), {}, {}}},
      {.name = "status check that reports the versions",
       .outcome = LogonOutcome::kServerAnswered,
       .needLogon = false,
       .server = Cat({kNoLogonHeld, Status(4120, 0)}),
       .console = {Cat({kCode3, kIdLine, kCheckOnly}), {}, {}},
       .serverVersion = 4120},
      {.name = "re-logon accepted by proof, status without the marker: the key stays",
       .outcome = LogonOutcome::kLoggedOn,
       .held = HeldKey::kRc4,
       .server = Cat({kProofWanted, HexBytes("00000001")}),
       .console = {Cat({kCode3, kIdLine, kProofUnderRc4, kLogOn}), {}, {}},
       .logedOn = true},
      {.name = "proof asked of a console without a key: a one-byte block",
       .outcome = LogonOutcome::kServerAnswered,
       .needLogon = false,
       .server = Cat({kProofWanted, Status(4120, 0)}),
       .console = {Cat({kCode3, kIdLine, kProofPlaceholder, kCheckOnly}), {}, {}},
       .serverVersion = 4120},
      {.name = "level 3 against a console of level 2: 0, and no key is read",
       .outcome = LogonOutcome::kLevelTooHigh,
       .held = HeldKey::kRc4,
       .consoleLevel = 2,
       .server = Cat({kProofWanted, Status(4120, 0), kMac, HexBytes("00000003")}),
       .console = {Cat({kCode3, kIdLine, kProofUnderRc4, kLogOn, kRefuse}), {}, {}},
       .serverVersion = 4120,
       .level = 3,
       .mac = "02005E000001"},
      {.name = "weak encryption refused by the option",
       .outcome = LogonOutcome::kWeakRefused,
       .refuseWeak = true,
       .server = Cat({kNoLogonHeld, Status(4120, 0), kMac, HexBytes("00000001")}),
       .console = {Cat({kCode3, kIdLine, kLogOn, kRefuse}), {}, {}},
       .serverVersion = 4120,
       .level = 1,
       .weakRefused = true,
       .mac = "02005E000001"},
      {.name = "a MAC with separators is kept as its twelve digits",
       .outcome = LogonOutcome::kLevelTooHigh,
       .consoleLevel = 2,
       .server = Cat(
           {kNoLogonHeld, Status(4120, 0), Ascii("02-00-5e-00-00-01\r\n"), HexBytes("00000003")}),
       .console = {Cat({kCode3, kIdLine, kLogOn, kRefuse}), {}, {}},
       .serverVersion = 4120,
       .level = 3,
       .mac = "02005e000001"},
      {.name = "a MAC line that is no MAC address is not kept",
       .outcome = LogonOutcome::kLevelTooHigh,
       .consoleLevel = 2,
       .server = Cat({kNoLogonHeld, Status(4120, 0), Ascii(std::string(16000, 'x') + "\r\n"),
                      HexBytes("00000003")}),
       .console = {Cat({kCode3, kIdLine, kLogOn, kRefuse}), {}, {}},
       .serverVersion = 4120,
       .level = 3},
      {.name = "a level that names no cipher: answered, then the session ends",
       .outcome = LogonOutcome::kFailed,
       .server = Cat({kNoLogonHeld, Status(4120, 0), Ascii("\r\n"), HexBytes("00000000")}),
       .console = {Cat({kCode3, kIdLine, kLogOn, kGoOn}), {}, {}},
       .serverVersion = 4120},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunCase(c);
  }
}

TEST_F(AuthThreadTest, KeyExchangeAndPassword) {
  // The level chooses the cipher: 3 gives AES-256, and 1 and 2 give RC4-40. A 3404 server sends no
  // version document, and the record gets {3300, 0, 1} instead. A refused password leaves
  // FNeedPassword set and no key, revoking both the held and the generated key.
  const Case cases[] = {
      {.name = "level 3: AES-256, then the version records",
       .outcome = LogonOutcome::kLoggedOn,
       .server = Cat({kNoLogonHeld, Status(4120, 0), kMac, HexBytes("00000003"), kPublicKey,
                      kPasswordMethod, kAccepted, kServerDocument}),
       .console = {Cat({kCode3, kIdLine, kLogOn, kGoOn}), SessionCipher::kAes256,
                   Cat({kPasswordUnderAes, kConsoleDocument})},
       .logedOn = true,
       .serverVersion = 4120,
       .level = 3,
       .key = KeyAfter::kNew,
       .version = VersionValues{4200, 3, 2},
       .mac = "02005E000001"},
      {.name = "level 1 from server 3404: RC4-40, and a 3300 record instead of an exchange",
       .outcome = LogonOutcome::kLoggedOn,
       .server = Cat({kNoLogonHeld, Status(3404, 0), kMac, HexBytes("00000001"), kPublicKey,
                      kPasswordMethod, kAccepted}),
       .console = {Cat({kCode3, kIdLine, kLogOn, kGoOn}), SessionCipher::kRc4_40,
                   kPasswordUnderRc4},
       .logedOn = true,
       .serverVersion = 3404,
       .level = 1,
       .key = KeyAfter::kNew,
       .version = VersionValues{3300, 0, 1},
       .mac = "02005E000001"},
      {.name = "proof refused, new key exchanged: the old key is revoked",
       .outcome = LogonOutcome::kLoggedOn,
       .held = HeldKey::kRc4,
       .server = Cat({kProofWanted, Status(4120, 0), kMac, HexBytes("00000002"), kPublicKey,
                      kPasswordMethod, kAccepted, kServerDocument}),
       .console = {Cat({kCode3, kIdLine, kProofUnderRc4, kLogOn, kGoOn}), SessionCipher::kRc4_40,
                   Cat({kPasswordUnderRc4, kConsoleDocument})},
       .logedOn = true,
       .serverVersion = 4120,
       .level = 2,
       .key = KeyAfter::kNew,
       .version = VersionValues{4200, 3, 2},
       .mac = "02005E000001"},
      {.name = "wrong password: the record is left without any key",
       .outcome = LogonOutcome::kPasswordRefused,
       .held = HeldKey::kRc4,
       .server = Cat({kProofWanted, Status(4120, 0), kMac, HexBytes("00000003"), kPublicKey,
                      kPasswordMethod, kRefused}),
       .console = {Cat({kCode3, kIdLine, kProofUnderRc4, kLogOn, kGoOn}), SessionCipher::kAes256,
                   kPasswordUnderAes},
       .needPassword = true,
       .serverVersion = 4120,
       .level = 3,
       .key = KeyAfter::kNone,
       .mac = "02005E000001"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunCase(c);
  }
}

// --- The Windows-account method: an NTLM client that plays a recorded exchange.
const Bytes kAccountMethod = HexBytes("00000002");
// A NEGOTIATE as the NTLMSSP mechanism makes it (recorded), and what two rounds later
// stand for the server's CHALLENGE and the console's AUTHENTICATE.
const Bytes kNegotiate =
    HexBytes("4e544c4d5353500001000000278208e200000000000000000000000000000000060200000000000f");
const Bytes kChallenge =
    HexBytes("4e544c4d5353500002000000 0c000c00 30000000 35828ae2 0123456789abcdef");
const Bytes kAuthenticate = HexBytes("4e544c4d5353500003000000 18001800 40000000 fedcba9876543210");
// The NEGOTIATE as the console sends it: the cipher text's length, then the cipher text
// (AES-256-CBC with the zero IV and PKCS#5 padding; RC4 keyed with 01..05 and 11 zero bytes).
const Bytes kNegotiateUnderAes = HexBytes(
    "00000030 39ee09d3feb69d91c0bfed7eaeb150daa104fe42629eab7da87bc07d921d153b"
    "9c42d339cb3e373a9e12dddec077b5a4");
const Bytes kNegotiateUnderRc4 = HexBytes(
    "00000028 a0000dabe0df7d5a74a6db592d9eb5c88f4f473114c3def2b040b3a7a6432764517bb04dc28aec33");

// An encrypted block as it travels.
Bytes Encrypted(const SessionKeyHandle& key, const Bytes& plain) {
  // Encrypts through EncryptBlock in a ByteBuffer, then prefixes the cipher text's big-endian
  // length. A failed encryption fails the test, yet a block is still returned.
  ByteBuffer block{std::span<const std::uint8_t>(plain)};
  EXPECT_TRUE(EncryptBlock(key, block));
  const Bytes cipher = block.ToVector();
  const auto size = static_cast<std::uint32_t>(cipher.size());
  return Cat({{static_cast<std::uint8_t>(size >> 24), static_cast<std::uint8_t>(size >> 16),
               static_cast<std::uint8_t>(size >> 8), static_cast<std::uint8_t>(size)},
              cipher});
}

// What the console's NTLM client was asked, start by start.
struct NtlmRecord {
  // The account startNtlm received, where nullopt means the current user, and each token handed to
  // Step in order.
  std::optional<platform::NtlmAccount> account;
  std::vector<Bytes> inputs;
};

enum class NtlmScript {
  kExchange,       // NEGOTIATE, then AUTHENTICATE for the CHALLENGE
  kNoCredentials,  // nothing to log on with
  kBadChallenge,   // the second step fails
  kSilentEnd,      // the second step completes with no token to send
};

// The first Step returns the NEGOTIATE with kContinueNeeded whatever its input. Later steps follow
// the script. Every input is recorded in the NtlmRecord element this object refers to.
class ScriptedNtlm final : public platform::INtlmContext {
 public:
  ScriptedNtlm(NtlmScript script, NtlmRecord& record) : script_(script), record_(record) {}
  platform::NtlmStep Step(std::span<const std::uint8_t> input) override {
    record_.inputs.emplace_back(input.begin(), input.end());
    // Size 1 after the push means this is the first round.
    if (record_.inputs.size() == 1) return {platform::NtlmStatus::kContinueNeeded, kNegotiate, {}};
    if (script_ == NtlmScript::kBadChallenge) return {platform::NtlmStatus::kFailed, {}, "bad"};
    if (script_ == NtlmScript::kSilentEnd) return {platform::NtlmStatus::kComplete, {}, {}};
    return {platform::NtlmStatus::kComplete, kAuthenticate, {}};
  }
  std::string PeerName() const override { return {}; }

 private:
  NtlmScript script_;
  // Points into WindowsAccountTest::starts_, so it stays valid only while that vector does not
  // reallocate.
  NtlmRecord& record_;
};

class WindowsAccountTest : public AuthThreadTest {
 protected:
  void Play(NtlmScript script) {
    // Each start appends a record, so one case yields one record per pass. kNoCredentials gives no
    // context, only a message.
    environment_.startNtlm = [this, script](const std::optional<platform::NtlmAccount>& account) {
      starts_.push_back({account, {}});
      if (script == NtlmScript::kNoCredentials) return platform::NtlmStart{nullptr, "none"};
      // starts_.back() is the record just pushed for this start.
      return platform::NtlmStart{std::make_unique<ScriptedNtlm>(script, starts_.back()), {}};
    };
  }
  // starts_ only grows while a case runs; ScriptedNtlm keeps a reference to its element.
  void SetUp() override {
    AuthThreadTest::SetUp();
    // Eight leaves room for a case's two starts; a push beyond the reserve would move elements
    // that live ScriptedNtlm objects still reference.
    starts_.reserve(8);
  }

  std::vector<NtlmRecord> starts_;
};

TEST_F(WindowsAccountTest, TheTokenLoopRunsUntilTheConsoleSideCompletes) {
  // The server's opening shared by all cases: no held logon, a 4120 status and a MAC line.
  const Bytes head = Cat({kNoLogonHeld, Status(4120, 0), kMac});
  const struct {
    Case c;
    std::string user;
    NtlmScript script = NtlmScript::kExchange;
  } cases[] = {
      {{.name = "level 3, the current user's account: accepted",
        .outcome = LogonOutcome::kLoggedOn,
        .server = Cat({head, HexBytes("00000003"), kPublicKey, kAccountMethod,
                       Encrypted(AesKey(), kChallenge), kAccepted, kServerDocument}),
        .console = {Cat({kCode3, kIdLine, kLogOn, kGoOn}), SessionCipher::kAes256,
                    Cat({kNegotiateUnderAes, Encrypted(AesKey(), kAuthenticate),
                         kConsoleDocument})},
        .logedOn = true,
        .serverVersion = 4120,
        .level = 3,
        .key = KeyAfter::kNew,
        .version = VersionValues{4200, 3, 2},
        .mac = "02005E000001"},
       ""},
      {{.name = "level 1, an account named: accepted",
        .outcome = LogonOutcome::kLoggedOn,
        .server = Cat({head, HexBytes("00000001"), kPublicKey, kAccountMethod,
                       Encrypted(Rc4Key(), kChallenge), kAccepted, kServerDocument}),
        .console = {Cat({kCode3, kIdLine, kLogOn, kGoOn}), SessionCipher::kRc4_40,
                    Cat({kNegotiateUnderRc4, Encrypted(Rc4Key(), kAuthenticate),
                         kConsoleDocument})},
        .logedOn = true,
        .serverVersion = 4120,
        .level = 1,
        .key = KeyAfter::kNew,
        .version = VersionValues{4200, 3, 2},
        .mac = "02005E000001"},
       "alice"},
      {{.name = "the account refused after the AUTHENTICATE",
        .outcome = LogonOutcome::kAccountRefused,
        .server = Cat({head, HexBytes("00000003"), kPublicKey, kAccountMethod,
                       Encrypted(AesKey(), kChallenge), kRefused}),
        .console = {Cat({kCode3, kIdLine, kLogOn, kGoOn}), SessionCipher::kAes256,
                    Cat({kNegotiateUnderAes, Encrypted(AesKey(), kAuthenticate)})},
        .needDomain = true,
        .serverVersion = 4120,
        .level = 3,
        .key = KeyAfter::kNone,
        .mac = "02005E000001"},
       "alice"},
      {{.name = "refused at the NEGOTIATE: the 0 reads as an empty token",
        .outcome = LogonOutcome::kAccountRefused,
        .server = Cat({head, HexBytes("00000003"), kPublicKey, kAccountMethod, kRefused}),
        .console = {Cat({kCode3, kIdLine, kLogOn, kGoOn}), SessionCipher::kAes256,
                    kNegotiateUnderAes},
        .needDomain = true,
        .serverVersion = 4120,
        .level = 3,
        .key = KeyAfter::kNone,
        .mac = "02005E000001"},
       ""},
      {{.name = "a round without a token sends nothing and goes on",
        .outcome = LogonOutcome::kLoggedOn,
        .server = Cat({head, HexBytes("00000003"), kPublicKey, kAccountMethod,
                       Encrypted(AesKey(), kChallenge), kAccepted, kServerDocument}),
        .console = {Cat({kCode3, kIdLine, kLogOn, kGoOn}), SessionCipher::kAes256,
                    Cat({kNegotiateUnderAes, kConsoleDocument})},
        .logedOn = true,
        .serverVersion = 4120,
        .level = 3,
        .key = KeyAfter::kNew,
        .version = VersionValues{4200, 3, 2},
        .mac = "02005E000001"},
       "",
       NtlmScript::kSilentEnd},
  };
  // Play runs before RunCase so the environment carries this case's script, and starts_ is cleared
  // so only this case's starts are counted.
  for (const auto& [c, user, script] : cases) {
    SCOPED_TRACE(c.name);
    Play(script);
    authUser_ = user;
    starts_.clear();
    RunCase(c);
    // One start per pass, and none more; the code never restarts NTLM within a pass.
    ASSERT_EQ(starts_.size(), 2u);  // whole, then byte by byte
    for (const NtlmRecord& start : starts_) {
      // An empty user must lead to no account at all. A named user must come with the thread's
      // domain and account password.
      if (user.empty()) {
        EXPECT_FALSE(start.account);
      } else {
        ASSERT_TRUE(start.account);
        EXPECT_EQ(start.account->user, "alice");
        EXPECT_EQ(start.account->domain, "OFFICE");
        EXPECT_EQ(start.account->password, "account secret");
      }
      ASSERT_FALSE(start.inputs.empty());
      EXPECT_TRUE(start.inputs[0].empty()) << "the first round has no input";
      if (c.logedOn) {
        // An accepted logon takes exactly two rounds: empty input, then the CHALLENGE in plain
        // form. This shows the console decrypts the server's block before passing it on.
        EXPECT_EQ(start.inputs, (std::vector<Bytes>{{}, kChallenge}));
      }
    }
  }
}

// When the console's side cannot go on it sends nothing more and reads nothing more: the
// server's bytes end where the console must stop (reading on would throw "closed").
TEST_F(WindowsAccountTest, AConsoleThatCannotGoOnEndsTheSessionAtOnce) {
  const Bytes head =
      Cat({kNoLogonHeld, Status(4120, 0), kMac, HexBytes("00000003"), kPublicKey, kAccountMethod});
  const struct {
    Case c;
    NtlmScript script;
  } cases[] = {
      {{.name = "no credentials for the current user",
        .outcome = LogonOutcome::kAccountRefused,
        .server = head,
        .console = {Cat({kCode3, kIdLine, kLogOn, kGoOn}), SessionCipher::kAes256, {}},
        .needDomain = true,
        .serverVersion = 4120,
        .level = 3,
        .key = KeyAfter::kNone,
        .mac = "02005E000001"},
       NtlmScript::kNoCredentials},
      {{.name = "the CHALLENGE cannot be answered",
        .outcome = LogonOutcome::kAccountRefused,
        .server = Cat({head, Encrypted(AesKey(), kChallenge)}),
        .console = {Cat({kCode3, kIdLine, kLogOn, kGoOn}), SessionCipher::kAes256,
                    kNegotiateUnderAes},
        .needDomain = true,
        .serverVersion = 4120,
        .level = 3,
        .key = KeyAfter::kNone,
        .mac = "02005E000001"},
       NtlmScript::kBadChallenge},
  };
  // authUser_ is left empty, so these starts are for the current user.
  for (const auto& [c, script] : cases) {
    SCOPED_TRACE(c.name);
    Play(script);
    starts_.clear();
    RunCase(c);
  }
}

// A key exchange that fails before the new key was sent still ends the old key.
TEST_F(AuthThreadTest, HostilePublicKeysEndTheLogonWithoutAnyKey) {
  Bytes wrongMagic = HexBytes(test::kE1PublicKeyBlob);
  // Copies the E1 public blob and changes one byte of its magic.
  wrongMagic[11] = '2';  // "RSA2": a private key blob
  const struct {
    const char* name;
    Bytes block;
    // The error kind Converse must throw; nullopt means it returns normally.
    std::optional<ErrorKind> thrown;
  } cases[] = {
      {"announces 2 GiB", HexBytes("7fffffff"), ErrorKind::kProtocolError},
      {"not a public key", Cat({HexBytes("00000094"), wrongMagic}), std::nullopt},
      {"empty", HexBytes("00000000"), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const SessionKeyHandle held = Rc4Key();
    record_->SetSecretKey(held);
    TAuthThread thread(record_, qrv::LogonRequest().NeedLogon(true).AllowInteract(true),
                       environment_);
    // The server asks for proof, sends a level-3 status, then the case's key block.
    MemoryByteStream stream(
        Cat({kProofWanted, Status(4120, 0), kMac, HexBytes("00000003"), c.block}));
    std::optional<ErrorKind> thrown;
    // Only this project's Error is caught; any other exception escapes and fails the test.
    try {
      thread.Converse(stream);
    } catch (const Error& error) {
      thrown = error.Kind();
    }
    EXPECT_EQ(thrown, c.thrown);
    EXPECT_FALSE(thread.LogedOn);
    // Only a blob that was received whole starts the key exchange.
    if (!c.thrown) {
      // The held key is gone and revoked even though no new key was sent. The console's output
      // ends at its go-on answer, with no blob.
      EXPECT_EQ(record_->SecretKey(), nullptr);
      EXPECT_TRUE(held->IsRevoked());
      EXPECT_EQ(stream.Output(), Cat({kCode3, kIdLine, kProofUnderRc4, kLogOn, kGoOn}));
    }
  }
}

TEST_F(AuthThreadTest, AServerThatGoesAwayMidSessionEndsTheAttempt) {
  // A complete level-3 password logon. Cut 0 gives the session no bytes at all, and the last cut
  // drops only the server's document.
  const Bytes full = Cat({kNoLogonHeld, Status(4120, 0), kMac, HexBytes("00000003"), kPublicKey,
                          kPasswordMethod, kAccepted, kServerDocument});
  // Cut after each unit the server sends: the session ends with the connection closed.
  for (const std::size_t cut : {std::size_t{0}, std::size_t{4}, std::size_t{20}, std::size_t{40},
                                full.size() - kServerDocument.size()}) {
    SCOPED_TRACE(cut);
    TAuthThread thread(record_, qrv::LogonRequest().NeedLogon(true).AllowInteract(true),
                       environment_);
    // A span over the first `cut` bytes of `full`, which outlives the stream.
    MemoryByteStream stream(std::span<const std::uint8_t>(full.data(), cut));
    try {
      thread.Converse(stream);
      // Reached only if Converse returns normally despite the missing bytes.
      ADD_FAILURE() << "the session did not notice the end";
    } catch (const Error& error) {
      EXPECT_EQ(error.Kind(), ErrorKind::kConnectionClosed);
    }
  }
}

// The thread body without a route: every result false, nothing connected; the ping is asked
// only of entries not reached by callback.
TEST_F(AuthThreadTest, ARouteThatCannotBeBuiltEndsWithEveryResultFalse) {
  // The record is set to cascade through a host it does not find. Run, not Converse, executes the
  // whole thread body, route building included.
  for (const bool callback : {false, true}) {
    SCOPED_TRACE(callback ? "callback entry" : "cascading entry");
    record_->Edit([&](ConnectionSettings& settings) {
      settings.SetUseCascadeConnect(true);
      settings.FCascadeHost = "{NOT-IN-THE-BOOK}";
    });
    record_->FUseCallbackConnect = callback;
    int pings = 0;
    // Counts the pings and always answers true, so the route failure cannot come from an
    // unanswered ping.
    environment_.ping = [&](const std::string&) { return ++pings > 0; };
    TAuthThread thread(record_, qrv::LogonRequest().NeedLogon(true).AllowInteract(true),
                       environment_);
    thread.Run();
    // A callback entry is never pinged; a cascading entry is pinged exactly once.
    EXPECT_EQ(pings, callback ? 0 : 1);
    EXPECT_EQ(thread.FPinged, !callback);
    EXPECT_FALSE(thread.ServerExists);
    EXPECT_FALSE(thread.LogedOn);
    EXPECT_EQ(thread.FErrorKind, ErrorKind::kConnectionFailed);
    EXPECT_EQ(thread.FRouteFailure, RouteFailure::kMissingHop);
    EXPECT_EQ(OutcomeOf(thread), LogonOutcome::kNoRoute);
    // The error text must name MakeConnection; the stream prints it when the check fails.
    EXPECT_NE(thread.FError.find("MakeConnection"), std::string::npos) << thread.FError;
  }
}

}  // namespace
}  // namespace qrv
