// The remote-window cache and its limits.
#include "core/screen/window_cache.h"

#include <algorithm>
#include <string>

#include "core/base/error.h"

namespace qrv {
namespace {

// This is two bitmaps at 4 bytes per pixel, computed in 64 bits. For example, 1920x1080 gives
// 16,588,800 bytes.
std::uint64_t PairBytes(std::int64_t width, std::int64_t height) {
  return 2 * 4 * static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
}

}  // namespace

TChacheObjectInfo* WindowCache::Find(std::int32_t id) noexcept {
  const auto found = std::find_if(entries_.begin(), entries_.end(),
                                  [id](const auto& entry) { return entry->FHWindow == id; });
  return found == entries_.end() ? nullptr : found->get();
}

void WindowCache::CheckBudget(std::size_t release, std::uint64_t acquire) const {
  // Testing acquire first keeps maxBytes_ - acquire from underflowing. For example, a limit of
  // 1000 with 700 held, 200 released and 400 acquired passes, because 500 ≤ 600.
  if (acquire > maxBytes_ || bytes_ - release > maxBytes_ - acquire) {
    throw Error(ErrorKind::kProtocolError, "screen update: cached windows would need more than " +
                                               std::to_string(maxBytes_ >> 20) + " MiB");
  }
}

TChacheObjectInfo& WindowCache::Add(std::int32_t id, const Rect& rect, PixelFormat format) {
  // The entry count is checked before size, so a full cache refuses even a tiny window.
  if (entries_.size() >= maxEntries_) {
    throw Error(ErrorKind::kProtocolError,
                "screen update: more than " + std::to_string(maxEntries_) + " cached windows");
  }
  const std::uint64_t bytes = PairBytes(rect.Width(), rect.Height());
  // The budget is checked before anything is allocated, so a refused Add leaves the cache as it
  // was.
  CheckBudget(0, bytes);
  auto entry = std::make_unique<TChacheObjectInfo>();
  entry->FHWindow = id;
  entry->FRect = rect;
  const int width = static_cast<int>(rect.Width()), height = static_cast<int>(rect.Height());
  entry->FForegroundBMP = Bitmap(width, height);
  entry->FBackgroundBMP = Bitmap(width, height);
  entry->FForegroundBMP.SetFormat(format);
  entry->FBackgroundBMP.SetFormat(format);
  entry->FPixelFormat = format;
  entries_.push_back(std::move(entry));
  bytes_ += static_cast<std::size_t>(bytes);
  return *entries_.back();
}

void WindowCache::ResizeEntry(TChacheObjectInfo& entry, int width, int height) {
  const std::size_t held = entry.FForegroundBMP.ByteSize() + entry.FBackgroundBMP.ByteSize();
  // The entry's current bytes count as released. For example, going from 100x100 to 200x100 needs
  // 160,000 bytes against 80,000 already held.
  CheckBudget(held, PairBytes(width, height));
  // A window dragged across the screen keeps its size: its background is then refilled in
  // place rather than allocated anew for every step.
  if (entry.FBackgroundBMP.Width() != width || entry.FBackgroundBMP.Height() != height) {
    Bitmap background(width, height);
    background.SetFormat(entry.FBackgroundBMP.Format());
    entry.FBackgroundBMP = std::move(background);
  }
  // The foreground is resized on every call, whether or not its size changed.
  entry.FForegroundBMP.Resize(width, height);
  // The total is recounted from the bitmaps' actual sizes after the change.
  bytes_ = bytes_ - held + entry.FForegroundBMP.ByteSize() + entry.FBackgroundBMP.ByteSize();
}

void WindowCache::Remove(const TChacheObjectInfo* entry) noexcept {
  const auto found = std::find_if(entries_.begin(), entries_.end(),
                                  [entry](const auto& held) { return held.get() == entry; });
  // A pointer the cache does not hold, including null, is ignored.
  if (found == entries_.end()) return;
  bytes_ -= (*found)->FForegroundBMP.ByteSize() + (*found)->FBackgroundBMP.ByteSize();
  entries_.erase(found);
}

void WindowCache::Clear() noexcept {
  // The unique_ptrs free every entry and its bitmaps.
  entries_.clear();
  bytes_ = 0;
}

}  // namespace qrv
