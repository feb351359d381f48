// Deterministic sample data for benchmarks: what packed blocks carry in real sessions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qrv::bench {

// 32-bit pixels of a desktop-like picture: flat backgrounds, a gradient title bar, lines of
// text-like glyphs and a photo-like noisy area.
std::vector<std::uint8_t> ScreenLikeBitmap(std::size_t bytes);

// A mix of file contents: source-like text, machine-code-like binary and already
// compressed (random) data.
std::vector<std::uint8_t> MixedFileSet(std::size_t bytes);

}  // namespace qrv::bench
