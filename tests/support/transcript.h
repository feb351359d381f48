// A whole exchange of a session typed in from its documented layout, step by step, and the
// checks of what one side wrote against it. Integers, lines and framing are typed as bytes;
// a packed or encrypted block is typed as its plain bytes and framed, packed and encrypted
// with the test's key only here (the block layers have golden tests of their own).
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "core/base/error.h"
#include "core/wire/block_cipher.h"
#include "core/wire/byte_buffer.h"
#include "core/wire/packed_block.h"
#include "core/wire/session_key.h"
#include "support/hex_bytes.h"

namespace qrv::test {

enum class Side { kConsole, kServer };

enum class Unit {
  kRaw,        // the bytes as typed
  kPacked,     // a block: length, then the plain bytes deflated and encrypted
  kEncrypted,  // a block: length, then the plain bytes encrypted whole
};

struct Step {
  Side from;
  Unit unit;
  const char* hex;  // the bytes, or the plain bytes of a block
};
using Transcript = std::vector<Step>;

// Shorthands for tables of steps.
inline Step Console(const char* hex) {
  return {Side::kConsole, Unit::kRaw, hex};
}
inline Step Server(const char* hex) {
  return {Side::kServer, Unit::kRaw, hex};
}
inline Step ConsolePacked(const char* plainHex) {
  return {Side::kConsole, Unit::kPacked, plainHex};
}
inline Step ServerPacked(const char* plainHex) {
  return {Side::kServer, Unit::kPacked, plainHex};
}
inline Step ConsoleEncrypted(const char* plainHex) {
  return {Side::kConsole, Unit::kEncrypted, plainHex};
}
inline Step ServerEncrypted(const char* plainHex) {
  return {Side::kServer, Unit::kEncrypted, plainHex};
}

// Everything one side sends in the transcript, as its peer reads it.
inline std::vector<std::uint8_t> BytesFrom(const Transcript& transcript, Side side,
                                           const SessionKeyHandle& key) {
  std::vector<std::uint8_t> bytes;
  for (const Step& step : transcript) {
    if (step.from != side) continue;
    const std::vector<std::uint8_t> typed = HexBytes(step.hex);
    if (step.unit == Unit::kRaw) {
      bytes.insert(bytes.end(), typed.begin(), typed.end());
      continue;
    }
    ByteBuffer block;
    if (step.unit == Unit::kPacked) {
      PackBlock(key, typed, block);
    } else {
      block = ByteBuffer(typed);
      if (!EncryptBlock(key, block)) throw Error(ErrorKind::kCryptoError, "test block");
    }
    const auto length = static_cast<std::uint32_t>(block.Size());
    for (int shift = 24; shift >= 0; shift -= 8)
      bytes.push_back(static_cast<std::uint8_t>(length >> shift));
    bytes.insert(bytes.end(), block.Bytes().begin(), block.Bytes().end());
  }
  return bytes;
}

inline std::string Hex(std::span<const std::uint8_t> bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (const std::uint8_t byte : bytes) {
    text += kDigits[byte >> 4];
    text += kDigits[byte & 15];
  }
  return text;
}

// Compares what one side wrote with its steps in the transcript: raw steps byte for byte,
// blocks by their framing and their plain bytes. Empty when they agree, else where and how
// they differ.
inline std::string Mismatch(const Transcript& transcript, Side side, const SessionKeyHandle& key,
                            std::span<const std::uint8_t> written) {
  std::size_t at = 0;
  int index = 0;
  for (const Step& step : transcript) {
    ++index;
    if (step.from != side) continue;
    std::ostringstream where;
    where << "step " << index << " (" << step.hex << "), at byte " << at << ": ";
    const std::vector<std::uint8_t> typed = HexBytes(step.hex);
    const auto rest = written.subspan(at);
    if (step.unit == Unit::kRaw) {
      const auto got = rest.first(std::min(rest.size(), typed.size()));
      if (!std::equal(got.begin(), got.end(), typed.begin(), typed.end())) {
        return where.str() + "wrote " + Hex(got);
      }
      at += typed.size();
      continue;
    }
    if (rest.size() < 4) return where.str() + "no block length";
    const std::size_t length = std::size_t{rest[0]} << 24 | std::size_t{rest[1]} << 16 |
                               std::size_t{rest[2]} << 8 | rest[3];
    if (rest.size() - 4 < length) return where.str() + "the block runs past the end";
    ByteBuffer block(rest.subspan(4, length));
    ByteBuffer plain;
    if (step.unit == Unit::kPacked) {
      try {
        UnpackBlock(key, block, plain, 1 << 20);
      } catch (const Error& error) {
        return where.str() + "the block does not unpack: " + error.what();
      }
    } else {
      if (!DecryptBlock(key, block)) return where.str() + "the block does not decrypt";
      plain = block;
    }
    const auto got = plain.Bytes();
    if (!std::equal(got.begin(), got.end(), typed.begin(), typed.end())) {
      return where.str() + "a block of " + Hex(got);
    }
    at += 4 + length;
  }
  if (at != written.size()) return "wrote more: " + Hex(written.subspan(at));
  return {};
}

}  // namespace qrv::test
