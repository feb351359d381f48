// The cache of remote windows one screen session keeps: for each window the server has
// announced, its rectangle, its own picture and the picture of what lies under it, so the
// server can move, hide and show windows without sending their pixels again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/screen/bitmap.h"
#include "core/screen/pixel_format.h"
#include "core/screen/rect.h"

namespace qrv {

// One cached remote window.
struct TChacheObjectInfo {
  std::int32_t FHWindow = 0;                       // the id from the record header
  PixelFormat FPixelFormat = PixelFormat::k24Bit;  // kept for the record; not used
  Rect FRect;                                      // where the window lies on the remote screen
  Bitmap FForegroundBMP;                           // the window's own picture
  Bitmap FBackgroundBMP;                           // what the remote screen shows under it
};

// Entries in order of creation; look-up by id finds the first entry with that id. Nothing is
// evicted: entries go only by Remove and Clear. Used by the session's decoding thread only.
class WindowCache {
 public:
  // maxEntries and maxBytes bound what a server can make the cache hold (screen_limits.h).
  WindowCache(std::size_t maxEntries, std::size_t maxBytes) noexcept
      : maxEntries_(maxEntries), maxBytes_(maxBytes) {}

  // The first entry with this id, or null.
  TChacheObjectInfo* Find(std::int32_t id) noexcept;

  // Appends an entry with both bitmaps of the rectangle's size (black) and the given pixel
  // format. Throws Error(kProtocolError) when the cache already holds maxEntries or the
  // bitmaps would take the cache past maxBytes; the rectangle must not be empty.
  TChacheObjectInfo& Add(std::int32_t id, const Rect& rect, PixelFormat format);

  // Gives the entry a background of the new size (its pixels, old or new, are the caller's to
  // fill) and,
  // when the foreground differs in size, a foreground of the new size holding the top-left
  // part of the old one. Throws Error(kProtocolError), changing nothing, beyond maxBytes.
  void ResizeEntry(TChacheObjectInfo& entry, int width, int height);

  // Removes one entry (found with Find) and frees its bitmaps.
  void Remove(const TChacheObjectInfo* entry) noexcept;
  void Clear() noexcept;

  std::size_t Size() const noexcept { return entries_.size(); }
  // Bytes held by all cached pictures.
  std::size_t Bytes() const noexcept { return bytes_; }

 private:
  // Throws unless the cache may grow from `release` bytes to `acquire` bytes for one entry.
  void CheckBudget(std::size_t release, std::uint64_t acquire) const;

  std::size_t maxEntries_;
  std::size_t maxBytes_;
  std::size_t bytes_ = 0;
  // Entries are kept by pointer so that a found entry stays put while others come and go.
  std::vector<std::unique_ptr<TChacheObjectInfo>> entries_;
};

}  // namespace qrv
