// Conversions between pixel-format numbers and colour depths.
#include "core/screen/pixel_format.h"

namespace qrv {

int PixelFormatToBits(int pixelFormat) noexcept {
  switch (((pixelFormat % 128) + 128) % 128) {
    case 1:
      return 1;
    case 2:
      return 4;
    case 3:
      return 8;
    case 5:
      return 16;
    case 6:
      return 24;
    default:  // device, 15-bit, 32-bit, custom and numbers that name no format
      return 15;
  }
}

PixelFormat BitsToPixelFormat(int bits) noexcept {
  switch (bits) {
    case 1:
      return PixelFormat::k1Bit;
    case 4:
      return PixelFormat::k4Bit;
    case 8:
      return PixelFormat::k8Bit;
    case 16:
      return PixelFormat::k16Bit;
    case 24:
      return PixelFormat::k24Bit;
    default:
      return PixelFormat::k15Bit;
  }
}

}  // namespace qrv
