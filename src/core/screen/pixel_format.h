// The pixel formats a session, an update record or a bitmap names, numbered as on the wire,
// and their conversions to and from colour depths in bits.
#pragma once

#include <cstdint>

namespace qrv {

// Numbered 0 to 8 in this order wherever a record or the address book stores one.
enum class PixelFormat : std::uint8_t {
  kDevice = 0,
  k1Bit = 1,
  k4Bit = 2,
  k8Bit = 3,
  k15Bit = 4,
  k16Bit = 5,
  k24Bit = 6,
  k32Bit = 7,
  kCustom = 8,
};

// Colour depth in bits for a pixel-format number, looking at the number modulo 128 (the top
// bit of a record's byte is not part of it): 1, 4, 8, 15, 16 and 24 for their formats, 15
// for device, 32-bit and custom. Numbers 9 to 127 name no format; they also give 15.
int PixelFormatToBits(int pixelFormat) noexcept;
inline int PixelFormatToBits(PixelFormat pixelFormat) noexcept {
  return PixelFormatToBits(static_cast<int>(pixelFormat));
}

// The pixel format for a colour depth in bits: 1, 4, 8, 16 and 24 have their own, every
// other depth (15 and 32 included) gives 15 bits.
PixelFormat BitsToPixelFormat(int bits) noexcept;

}  // namespace qrv
