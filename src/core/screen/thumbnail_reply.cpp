// The thumbnail reply.
#include "core/screen/thumbnail_reply.h"

#include "core/base/error.h"
#include "core/screen/bitmap_file.h"
#include "core/session/command_messages.h"

namespace qrv {

std::optional<ThumbnailReply> ReadThumbnailReply(const std::vector<std::string>& items,
                                                 std::span<const std::uint8_t> payload) {
  ThumbnailReply reply;
  // Both flags read lines only after the size check. With fewer than two lines, avatar is false,
  // and overlayAvailable, short-circuited on avatar, never reads items[0].
  reply.avatar = items.size() >= 2 && items[1] == kThumbnailAvatar;
  reply.overlayAvailable = reply.avatar && items[0] == kOverlayOffered;
  BitmapLimits limits;
  limits.maxWidth = kMaxThumbnailSide;
  limits.maxHeight = kMaxThumbnailSide;
  // 4096 x 4096 = 16,777,216 pixels, multiplied in size_t.
  limits.maxPixels = static_cast<std::size_t>(kMaxThumbnailSide) * kMaxThumbnailSide;
  try {
    reply.picture = LoadBitmapFile(payload, limits);
  } catch (const Error&) {
    return std::nullopt;
  }
  return reply;
}

}  // namespace qrv
