// Clipboard contents and thumbnails from a server: any bytes either read within the picture
// limits or are refused, never more.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "core/screen/clipboard_data.h"
#include "core/screen/thumbnail_reply.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  for (const char* kind : {"text", "bitmap", "other"}) {
    const auto content = qrv::DecodeClipboard(kind, bytes);
    if (content && size == 0) std::abort();
  }
  const auto thumbnail = qrv::ReadThumbnailReply({"1", "avatar"}, bytes);
  if (thumbnail && (thumbnail->picture.Width() > qrv::kMaxThumbnailSide ||
                    thumbnail->picture.Height() > qrv::kMaxThumbnailSide)) {
    std::abort();
  }
  return 0;
}
