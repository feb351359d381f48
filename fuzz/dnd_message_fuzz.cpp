// A server's drag-and-drop messages: any bytes read as a message document, and any bytes read
// as the list of dragged entries of message 7. Nothing may fail; a document that reads must
// read back the same after writing; the list never holds more items than its cap.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "core/dnd/dnd_messages.h"
#include "core/filetransfer/file_entry.h"

namespace {

// A small cap, so the fuzzer reaches it.
constexpr std::size_t kFuzzListCap = 64;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  qrv::TDnDMessage message;
  if (message.UnSerialize(bytes) && size > 0) {
    const std::string written = message.Serialize();
    qrv::TDnDMessage again;
    if (!again.UnSerialize(
            {reinterpret_cast<const std::uint8_t*>(written.data()), written.size()}) ||
        again.Code != message.Code || again.Param1 != message.Param1 ||
        again.Data != message.Data) {
      std::abort();
    }
  }
  const auto items = qrv::ReadDnDFileList(bytes, kFuzzListCap);
  if (items) {
    if (items->size() > kFuzzListCap) std::abort();
    for (const std::string& item : *items)
      (void)qrv::UnserializeFile(item);
  }
  return 0;
}
