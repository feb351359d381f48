// Splitting any text must not fail, and joining what was split must split back to the same
// items (the writer's quoting is what the reader expects).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/wire/delimited_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const char delimiter : {',', ';'}) {
    const auto items = qrv::SplitDelimitedText(text, delimiter);
    const auto again = qrv::SplitDelimitedText(qrv::JoinDelimitedText(items, delimiter), delimiter);
    if (again != items) std::abort();
  }
  return 0;
}
