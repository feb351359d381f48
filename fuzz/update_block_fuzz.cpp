// Any update block either applies within the limits or ends with the protocol error; nothing
// is read or written out of bounds and nothing larger than the limits is allocated. The first
// byte chooses the view mode, the control and cursor modes and the protocol generation, so
// every path of the decoder is reachable.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "core/base/error.h"
#include "core/screen/render.h"
#include "core/screen/update_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::uint8_t modes = data[0];
  qrv::DecoderOptions options;
  options.legacyGeneration = (modes & 0x40) != 0;
  // Small limits keep every input fast while still reaching each limit.
  options.limits.maxSurfaceSide = 128;
  options.limits.maxSurfaceBytes = 128 * 128 * 4;
  options.limits.maxCachedWindows = 16;
  options.limits.maxCacheBytes = 256 * 1024;
  options.limits.maxCursorSide = 32;

  qrv::TRender render(48, 32, qrv::PixelFormat::k24Bit);
  render.SetViewGeometry(modes & 3, 24, 64);
  render.FOnInvalidate = [](const qrv::Rect&) {};
  qrv::UpdateDecoder decoder(render, 48, 32, 6, options);
  qrv::UpdateContext context;
  context.fullControl = (modes & 4) != 0;
  context.remoteCursorMode = (modes >> 3) & 3;
  context.localCursorMode = (modes >> 5) & 1;

  try {
    decoder.ApplyBlock(std::span(data + 1, size - 1), context);
  } catch (const qrv::Error& error) {
    if (error.Kind() != qrv::ErrorKind::kProtocolError) std::abort();
  }
  const qrv::Bitmap& surface = render.FbmpMem;
  if (surface.ByteSize() > options.limits.maxSurfaceBytes) std::abort();
  if (decoder.Cache().Bytes() > options.limits.maxCacheBytes) std::abort();
  if (decoder.Cache().Size() > options.limits.maxCachedWindows) std::abort();
  if (render.FCursorBMP && (render.FCursorBMP->Width() > 32 || render.FCursorBMP->Height() > 32))
    std::abort();
  return 0;
}
