// Throughput of the packed-block pipeline (deflate level 1 + AES-256 encrypt, and decrypt +
// inflate) on 256 KiB blocks, printed as a ratio to what the libraries themselves do on the
// same data in the same run (libdeflate + raw OpenSSL AES into ready buffers). zlib's own
// numbers are shown beside them. Goal: a ratio of at least 0.9.
#include <benchmark/benchmark.h>
#include <libdeflate.h>
#include <openssl/evp.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/wire/packed_block.h"
#include "core/wire/session_key.h"
#include "sample_data.h"

namespace {

using qrv::ByteBuffer;

// 256 KiB is 262,144 bytes. Both samples are generated at this size, and it is also the output
// capacity given for unpacking.
constexpr std::size_t kBlockSize = 256 * 1024;

// The name becomes the suffix of each benchmark name and the key that the ratio table looks up.
struct Sample {
  const char* name;
  std::vector<std::uint8_t> plain;
};

// The samples are static, so they are generated once and the pointers handed to RegisterBenchmark
// stay valid for the whole run.
const std::vector<Sample>& Samples() {
  static const std::vector<Sample> samples = {
      {"screen", qrv::bench::ScreenLikeBitmap(kBlockSize)},
      {"files", qrv::bench::MixedFileSet(kBlockSize)},
  };
  return samples;
}

// The same 32 key bytes feed the pipeline's SessionKey and RawAes, so both paths use AES-256 with
// the same key.
const std::uint8_t kKeyBytes[32] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15,
                                    16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31};
const std::uint8_t kZeroIv[16] = {};

qrv::SessionKeyHandle Key() {
  static const qrv::SessionKeyHandle key =
      std::make_shared<qrv::SessionKey>(qrv::SessionCipher::kAes256, kKeyBytes);
  return key;
}

// Raw AES-256-CBC of `in` into `out`, the libraries' own speed.
std::size_t RawAes(bool encrypt, const std::uint8_t* in, std::size_t size, std::uint8_t* out) {
  // There is one context per thread, reused on every call. EVP_CipherInit_ex resets it each time,
  // so calls can switch between encrypting and decrypting.
  static thread_local std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(
      EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
  int length = 0, final = 0;
  EVP_CipherInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, kKeyBytes, kZeroIv, encrypt ? 1 : 0);
  EVP_CipherUpdate(ctx.get(), out, &length, in, static_cast<int>(size));
  EVP_CipherFinal_ex(ctx.get(), out + length, &final);
  // The result is the Update length plus the Final length. When encrypting, CBC padding adds 1 to
  // 16 bytes (1,000 in gives 1,008 out), which is why the cipher buffers carry +16.
  return static_cast<std::size_t>(length + final);
}

void Pipeline_Pack(benchmark::State& state, const Sample* sample) {
  ByteBuffer block;
  // The same output buffer is reused on every iteration, so after the first pass its allocation
  // stays out of the timing.
  for (auto _ : state) {
    qrv::PackBlock(Key(), sample->plain, block);
    benchmark::DoNotOptimize(block.Data());
  }
  // Every kind counts the plain size, so all rates are measured against the same uncompressed
  // bytes and can be compared.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * sample->plain.size()));
}

void Pipeline_Unpack(benchmark::State& state, const Sample* sample) {
  ByteBuffer packed;
  qrv::PackBlock(Key(), sample->plain, packed);
  ByteBuffer block, plain;
  for (auto _ : state) {
    // Decryption overwrites the block, so each iteration refills it from the packed copy first.
    block.Clear();
    block.Write(packed.Bytes());  // decryption works in place
    qrv::UnpackBlock(Key(), block, plain, kBlockSize);
    benchmark::DoNotOptimize(plain.Data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * sample->plain.size()));
}

void Limit_Pack(benchmark::State& state, const Sample* sample) {
  // Level 1 matches the deflate level of the pipeline being measured.
  libdeflate_compressor* compressor = libdeflate_alloc_compressor(1);
  // The compress bound guarantees room for the worst case, and the extra 16 bytes cover the AES
  // padding.
  std::vector<std::uint8_t> packed(libdeflate_zlib_compress_bound(compressor, kBlockSize));
  std::vector<std::uint8_t> cipher(packed.size() + 16);
  for (auto _ : state) {
    const std::size_t size = libdeflate_zlib_compress(
        compressor, sample->plain.data(), sample->plain.size(), packed.data(), packed.size());
    benchmark::DoNotOptimize(RawAes(true, packed.data(), size, cipher.data()));
  }
  libdeflate_free_compressor(compressor);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * sample->plain.size()));
}

void Limit_Unpack(benchmark::State& state, const Sample* sample) {
  ByteBuffer packed;
  qrv::PackBlock(Key(), sample->plain, packed);
  libdeflate_decompressor* decompressor = libdeflate_alloc_decompressor();
  std::vector<std::uint8_t> block(packed.Size()), deciphered(packed.Size()), plain(kBlockSize);
  for (auto _ : state) {
    // Copying the packed block each iteration mirrors the refill that Pipeline_Unpack has to do.
    std::memcpy(block.data(), packed.Data(), packed.Size());
    const std::size_t size = RawAes(false, block.data(), block.size(), deciphered.data());
    std::size_t inflated = 0;
    libdeflate_zlib_decompress(decompressor, deciphered.data(), size, plain.data(), plain.size(),
                               &inflated);
    benchmark::DoNotOptimize(inflated);
  }
  libdeflate_free_decompressor(decompressor);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * sample->plain.size()));
}

void Zlib_Pack(benchmark::State& state, const Sample* sample) {
  std::vector<std::uint8_t> packed(compressBound(kBlockSize)), cipher(packed.size() + 16);
  for (auto _ : state) {
    uLongf size = static_cast<uLongf>(packed.size());
    compress2(packed.data(), &size, sample->plain.data(), static_cast<uLong>(sample->plain.size()),
              1);
    benchmark::DoNotOptimize(RawAes(true, packed.data(), size, cipher.data()));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * sample->plain.size()));
}

void Zlib_Unpack(benchmark::State& state, const Sample* sample) {
  std::vector<std::uint8_t> packed(compressBound(kBlockSize));
  uLongf packedSize = static_cast<uLongf>(packed.size());
  compress2(packed.data(), &packedSize, sample->plain.data(),
            static_cast<uLong>(sample->plain.size()), 1);
  // The data is encrypted once before the loop, so only decryption and inflation are timed.
  std::vector<std::uint8_t> cipher(packedSize + 16), deciphered(packedSize + 16), plain(kBlockSize);
  const std::size_t cipherSize = RawAes(true, packed.data(), packedSize, cipher.data());
  for (auto _ : state) {
    const std::size_t size = RawAes(false, cipher.data(), cipherSize, deciphered.data());
    uLongf plainSize = static_cast<uLongf>(plain.size());
    uncompress(plain.data(), &plainSize, deciphered.data(), static_cast<uLong>(size));
    benchmark::DoNotOptimize(plainSize);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * sample->plain.size()));
}

// Collects bytes per second by benchmark name to print the ratios after the run.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // The console output is printed as usual. Each run's bytes_per_second is also stored under its
  // full name, such as "Pipeline_Pack/screen".
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      const auto found = run.counters.find("bytes_per_second");
      if (found != run.counters.end()) rates_[run.benchmark_name()] = found->second.value;
    }
  }
  void PrintRatios() const {
    std::printf("\n%-8s %-7s %12s %12s %12s %8s\n", "data", "step", "pipeline", "limit", "zlib",
                "ratio");
    for (const Sample& sample : Samples()) {
      for (const char* step : {"Pack", "Unpack"}) {
        // Rate joins the kind, the step, "/" and the data name. For example, "Limit_", "Unpack"
        // and "files" give "Limit_Unpack/files".
        const double pipeline = Rate("Pipeline_", step, sample.name);
        const double limit = Rate("Limit_", step, sample.name);
        const double zlib = Rate("Zlib_", step, sample.name);
        // The ratio is pipeline over limit, for example 900 MB/s against 1,000 MB/s gives 0.90. It
        // prints 0 when no limit rate was recorded.
        std::printf("%-8s %-7s %9.0f MB/s %9.0f MB/s %9.0f MB/s %8.2f\n", sample.name, step,
                    pipeline / 1e6, limit / 1e6, zlib / 1e6, limit > 0 ? pipeline / limit : 0.0);
      }
    }
  }

 private:
  double Rate(const std::string& kind, const std::string& step, const std::string& data) const {
    const auto found = rates_.find(kind + step + "/" + data);
    // A name with no recorded run, such as one left out by a benchmark filter, reads as 0.
    return found == rates_.end() ? 0.0 : found->second;
  }
  std::map<std::string, double> rates_;
};

}  // namespace

int main(int argc, char** argv) {
  for (const Sample& sample : Samples()) {
    const std::string suffix = std::string("/") + sample.name;
    // The benchmarks are registered at run time because their names are built from the samples.
    // Each one receives a pointer to its static sample.
    benchmark::RegisterBenchmark(("Pipeline_Pack" + suffix).c_str(), Pipeline_Pack, &sample);
    benchmark::RegisterBenchmark(("Limit_Pack" + suffix).c_str(), Limit_Pack, &sample);
    benchmark::RegisterBenchmark(("Zlib_Pack" + suffix).c_str(), Zlib_Pack, &sample);
    benchmark::RegisterBenchmark(("Pipeline_Unpack" + suffix).c_str(), Pipeline_Unpack, &sample);
    benchmark::RegisterBenchmark(("Limit_Unpack" + suffix).c_str(), Limit_Unpack, &sample);
    benchmark::RegisterBenchmark(("Zlib_Unpack" + suffix).c_str(), Zlib_Unpack, &sample);
  }
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // The ratios can only be printed after every benchmark has reported its rate.
  reporter.PrintRatios();
  benchmark::Shutdown();
  return 0;
}
