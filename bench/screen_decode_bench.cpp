// Decode throughput of remote-screen update blocks (decrypt, then the update decoder: inflate
// each picture and convert it into the 32-bit surface), as frames per second and as a ratio
// to the limit measured on the same bytes in the same run: raw OpenSSL AES decrypt,
// libdeflate inflate of each picture, and one copy of the inflated bytes. Full 1920 x 1080
// frames of three kinds at 16 and 24 bits, and a block of typical partial updates.
// Goal: a ratio of at least 0.8. On a busy machine, run with --benchmark_repetitions=5: the
// ratios then use the medians.
#include <benchmark/benchmark.h>
#include <libdeflate.h>
#include <openssl/evp.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/screen/bitmap_file.h"
#include "core/screen/bitmap_rows.h"
#include "core/screen/render.h"
#include "core/screen/update_decoder.h"
#include "core/screen/update_record.h"
#include "core/wire/block_cipher.h"
#include "core/wire/deflate_codec.h"
#include "screen_frames.h"

namespace {

using qrv::Bitmap;
using qrv::ByteBuffer;
using qrv::Rect;

// These sizes are shared by the synthetic screens, every record header and the decoder's surface.
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

// RawAes decrypts with these same key bytes, so the limit runs the cipher on ciphertext of the
// same length that Decode gets.
const std::uint8_t kKeyBytes[32] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15,
                                    16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31};
const std::uint8_t kZeroIv[16] = {};

// The key is built on the first call and shared by every benchmark.
const qrv::SessionKeyHandle& Key() {
  static const qrv::SessionKeyHandle key =
      std::make_shared<qrv::SessionKey>(qrv::SessionCipher::kAes256, kKeyBytes);
  return key;
}

// Raw AES-256-CBC, the library's own speed.
std::size_t RawAes(const std::uint8_t* in, std::size_t size, std::uint8_t* out) {
  // Each thread keeps one context and re-initialises it per call, so the limit pays no allocation.
  static thread_local std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(
      EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
  int length = 0, final = 0;
  // The final 0 selects decryption. Return codes are not checked, because the limit only counts
  // the work.
  EVP_CipherInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, kKeyBytes, kZeroIv, 0);
  EVP_CipherUpdate(ctx.get(), out, &length, in, static_cast<int>(size));
  EVP_CipherFinal_ex(ctx.get(), out + length, &final);
  return static_cast<std::size_t>(length + final);
}

// One encrypted update block, and where its picture payloads lie once decrypted.
struct Frame {
  std::string name;
  std::vector<std::uint8_t> cipher;
  // offset is where a compressed picture starts in the decrypted block, size is its compressed
  // length and inflated is the length of the bitmap file it expands to.
  struct Payload {
    std::size_t offset, size, inflated;
  };
  std::vector<Payload> payloads;
  // The sum of the inflated sizes, which Limit uses to size its buffers.
  std::size_t inflatedBytes = 0;
};

// Each area is copied out of the screen, written as a bitmap file at the given depth, deflated and
// appended as one picture record. The whole block is then encrypted once.
Frame MakeFrame(std::string name, const Bitmap& screen, const std::vector<Rect>& areas, int bits) {
  Frame frame;
  frame.name = std::move(name);
  std::vector<std::uint8_t> block;
  for (const Rect& area : areas) {
    Bitmap part(static_cast<int>(area.Width()), static_cast<int>(area.Height()));
    qrv::CopyBitmapArea(screen, area, part, 0, 0);
    const std::vector<std::uint8_t> file = qrv::WriteBitmapFile(part, bits);
    ByteBuffer packed;
    qrv::DeflateBytes(file, packed);
    qrv::UpdateRecordHeader header;
    header.type = static_cast<std::uint8_t>(qrv::UpdateRecordType::kPicture);
    header.rect = area;
    header.serverWidth = kWidth;
    header.serverHeight = kHeight;
    header.pixelFormat = bits == 16 ? 5 : 6;
    // The offset is taken before the append, so it points just past this record's header.
    // StepConvert relies on that to find the header again.
    frame.payloads.push_back(
        {block.size() + qrv::kUpdateRecordHeaderSize, packed.Size(), file.size()});
    frame.inflatedBytes += file.size();
    qrv::AppendUpdateRecord(block, header, packed.Bytes());
  }
  ByteBuffer buffer(block);
  // Frames are built before any benchmark is registered, so a failed encryption stops the program
  // at start-up.
  if (!qrv::EncryptBlock(Key(), buffer)) std::abort();
  frame.cipher = buffer.ToVector();
  return frame;
}

// Text lines being typed, icons, a window redrawn, a menu, the caret and the clock.
std::vector<Rect> PartialAreas() {
  std::vector<Rect> areas;
  for (int i = 0; i < 6; ++i)
    areas.push_back({300, 200 + i * 18, 1000, 218 + i * 18});
  for (int i = 0; i < 3; ++i)
    areas.push_back({24, 24 + i * 80, 72, 72 + i * 80});
  areas.push_back({960, 270, 1600, 630});
  areas.push_back({400, 120, 620, 440});
  areas.push_back({700, 300, 702, 318});
  areas.push_back({1840, 1040, 1920, 1080});
  return areas;
}

const std::vector<Frame>& Frames() {
  // The frames are built once and never changed afterwards. The pointers that main hands to
  // RegisterBenchmark stay valid for the whole run.
  static const std::vector<Frame> frames = [] {
    const Bitmap desktop = qrv::bench::DesktopLikeScreen(kWidth, kHeight);
    const Bitmap office = qrv::bench::OfficeWithPhotoScreen(kWidth, kHeight);
    const Bitmap photo = qrv::bench::PhotoLikeScreen(kWidth, kHeight);
    const std::vector<Rect> whole = {{0, 0, kWidth, kHeight}};
    std::vector<Frame> made;
    for (const int bits : {16, 24}) {
      const std::string depth = "/" + std::to_string(bits);
      made.push_back(MakeFrame("desktop" + depth, desktop, whole, bits));
      made.push_back(MakeFrame("office" + depth, office, whole, bits));
      made.push_back(MakeFrame("photo" + depth, photo, whole, bits));
      // Partial updates are cut from the desktop picture at each depth, which gives 8 frames in
      // all.
      made.push_back(MakeFrame("partial" + depth, desktop, PartialAreas(), bits));
    }
    return made;
  }();
  return frames;
}

void Decode(benchmark::State& state, const Frame* frame) {
  // The surface and decoder are reused across iterations, so each iteration measures one block
  // applied to an already-populated screen.
  qrv::TRender render(kWidth, kHeight, qrv::PixelFormat::k24Bit);
  qrv::UpdateDecoder decoder(render, kWidth, kHeight, 6);
  const qrv::UpdateContext context;
  ByteBuffer block;
  for (auto _ : state) {
    block.Clear();
    block.Write(frame->cipher.data(), frame->cipher.size());  // decryption works in place
    // SkipWithError does not end the iteration, so ApplyBlock still runs on the undecrypted bytes.
    if (!qrv::DecryptBlock(Key(), block)) state.SkipWithError("the block does not decrypt");
    decoder.ApplyBlock(block.Bytes(), context);
    benchmark::DoNotOptimize(render.FbmpMem.Data());
  }
  // One item per iteration makes items_per_second equal to frames per second, which is what
  // RatioReporter reads.
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

// The same block goes through the bare steps: a copy matching Decode's, AES, an inflate of each
// payload into one contiguous buffer, and a single copy of all the inflated bytes in place of the
// conversion.
void Limit(benchmark::State& state, const Frame* frame) {
  libdeflate_decompressor* decompressor = libdeflate_alloc_decompressor();
  std::vector<std::uint8_t> block(frame->cipher.size()), deciphered(frame->cipher.size());
  std::vector<std::uint8_t> plain(frame->inflatedBytes), copy(frame->inflatedBytes);
  for (auto _ : state) {
    std::memcpy(block.data(), frame->cipher.data(), block.size());
    RawAes(block.data(), block.size(), deciphered.data());
    std::size_t at = 0;
    for (const Frame::Payload& payload : frame->payloads) {
      std::size_t inflated = 0;
      libdeflate_zlib_decompress(decompressor, deciphered.data() + payload.offset, payload.size,
                                 plain.data() + at, payload.inflated, &inflated);
      // at advances by what each inflate actually produced, so the final copy covers only real
      // output.
      at += inflated;
    }
    std::memcpy(copy.data(), plain.data(), at);
    benchmark::DoNotOptimize(copy.data());
  }
  libdeflate_free_decompressor(decompressor);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

// The decoder's two steps on their own, for finding where a frame's time goes: inflating its
// pictures, and converting the inflated pictures into the surface.
void StepInflate(benchmark::State& state, const Frame* frame) {
  // The block is decrypted once outside the loop, so only inflating is timed. The output buffer is
  // reused.
  ByteBuffer block(frame->cipher);
  if (!qrv::DecryptBlock(Key(), block)) state.SkipWithError("the block does not decrypt");
  ByteBuffer plain;
  for (auto _ : state) {
    for (const Frame::Payload& payload : frame->payloads) {
      qrv::InflateBytes(block.Bytes().subspan(payload.offset, payload.size), plain,
                        payload.inflated);
      benchmark::DoNotOptimize(plain.Data());
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

void StepConvert(benchmark::State& state, const Frame* frame) {
  ByteBuffer block(frame->cipher);
  if (!qrv::DecryptBlock(Key(), block)) state.SkipWithError("the block does not decrypt");
  // Decryption and inflating happen before the loop, leaving only parsing and drawing to be timed.
  std::vector<ByteBuffer> files(frame->payloads.size());
  for (std::size_t i = 0; i < files.size(); ++i) {
    const Frame::Payload& payload = frame->payloads[i];
    qrv::InflateBytes(block.Bytes().subspan(payload.offset, payload.size), files[i],
                      payload.inflated);
  }
  Bitmap surface(kWidth, kHeight);
  for (auto _ : state) {
    for (std::size_t i = 0; i < files.size(); ++i) {
      const qrv::BitmapFileView picture = qrv::ParseBitmapFile(files[i].Bytes());
      // The header sits kUpdateRecordHeaderSize bytes before the payload offset, as MakeFrame
      // recorded it. Its rect gives the top-left corner to draw at.
      const qrv::UpdateRecordHeader header = qrv::ReadUpdateRecordHeader(
          block.Bytes()
              .subspan(frame->payloads[i].offset - qrv::kUpdateRecordHeaderSize)
              .first<qrv::kUpdateRecordHeaderSize>());
      qrv::DrawBitmapFile(picture, surface, header.rect.left, header.rect.top,
                          qrv::RasterOp::kCopy);
    }
    benchmark::DoNotOptimize(surface.Data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

// Collects frames per second by benchmark name to print the ratios after the run.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    // With repetitions the median stands for the benchmark.
    for (const Run& run : runs) {
      const auto found = run.counters.find("items_per_second");
      if (found == run.counters.end()) continue;
      // Plain runs and medians are stored under the run's name. Mean, standard deviation and other
      // aggregates are skipped.
      if (run.aggregate_name.empty() || run.aggregate_name == "median")
        rates_[run.run_name.str()] = found->second.value;
    }
  }
  void PrintRatios() const {
    std::printf("\n%-12s %11s %11s %6s %9s %9s %12s\n", "frame", "decode", "limit", "ratio",
                "inflate", "convert", "block bytes");
    // A missing rate gives 0 ms instead of dividing by zero. For example, 250 f/s is 4.00 ms.
    const auto ms = [](double rate) { return rate > 0 ? 1000.0 / rate : 0.0; };
    for (const Frame& frame : Frames()) {
      const double decode = Rate("Decode/" + frame.name);
      const double limit = Rate("Limit/" + frame.name);
      // A frame appears only when both its Decode and Limit ran. For example, 400 and 500 f/s give
      // a ratio of 0.80.
      if (decode == 0 || limit == 0) continue;  // filtered out of this run
      std::printf("%-12s %7.0f f/s %7.0f f/s %6.2f %6.2f ms %6.2f ms %12zu\n", frame.name.c_str(),
                  decode, limit, decode / limit, ms(Rate("StepInflate/" + frame.name)),
                  ms(Rate("StepConvert/" + frame.name)), frame.cipher.size());
    }
  }

 private:
  double Rate(const std::string& name) const {
    const auto found = rates_.find(name);
    // A name that never ran reads as 0, which the callers treat as filtered out.
    return found == rates_.end() ? 0.0 : found->second;
  }
  std::map<std::string, double> rates_;
};

}  // namespace

int main(int argc, char** argv) {
  // Registering before Initialize lets --benchmark_filter match names such as "Decode/desktop/16".
  for (const Frame& frame : Frames()) {
    benchmark::RegisterBenchmark(("Decode/" + frame.name).c_str(), Decode, &frame);
    benchmark::RegisterBenchmark(("Limit/" + frame.name).c_str(), Limit, &frame);
    benchmark::RegisterBenchmark(("StepInflate/" + frame.name).c_str(), StepInflate, &frame);
    benchmark::RegisterBenchmark(("StepConvert/" + frame.name).c_str(), StepConvert, &frame);
  }
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // The ratios print after every benchmark has reported and before Shutdown.
  reporter.PrintRatios();
  benchmark::Shutdown();
  return 0;
}
