// The thumbnail reply (command 6): its lines say who asked ("avatar" for the main window's
// list, anything else for a hint window) and, for the list, whether the server offers the
// video overlay ("1"); its payload is a Windows bitmap file.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/screen/bitmap.h"

namespace qrv {

// A thumbnail is never larger than this either way: far above any size the console asks.
inline constexpr int kMaxThumbnailSide = 4096;

struct ThumbnailReply {
  bool avatar = false;            // the second line is "avatar"
  bool overlayAvailable = false;  // avatar replies: the first line is "1"
  Bitmap picture;
};

// Decodes a reply's lines (code removed) and payload. nullopt when the payload is not a
// bitmap file the checked reader accepts within kMaxThumbnailSide.
std::optional<ThumbnailReply> ReadThumbnailReply(const std::vector<std::string>& items,
                                                 std::span<const std::uint8_t> payload);

// Whether a list thumbnail fits the list's current thumbnail size (its width must equal
// it: a reply to a request made before the user changed the size is dropped).
inline bool FitsThumbnailSize(const Bitmap& picture, int size) noexcept {
  return !picture.IsEmpty() && picture.Width() == size;
}

}  // namespace qrv
