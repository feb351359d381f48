// Saving a picture of the remote screen (a screenshot) as a PNG file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "core/screen/bitmap.h"

namespace qrv {

// The bitmap as an 8-bit RGB PNG file in memory (alpha is left out: the surface is opaque).
// Throws Error(kFileError) when the PNG library fails and std::invalid_argument for an
// empty bitmap.
std::vector<std::uint8_t> EncodePng(const Bitmap& bitmap);

// Writes EncodePng's bytes to the file, replacing it. Throws Error(kFileError).
void WritePngFile(const Bitmap& bitmap, const std::filesystem::path& path);

// Reads a PNG file into 32-bit pixels (for tests and tools that check a screenshot). Throws
// Error(kFileError) for a file that cannot be read or is not a PNG file.
Bitmap ReadPngFile(const std::filesystem::path& path);

}  // namespace qrv
