// What a peer of the callback listener sends: a server's announcement, a listener's poll
// answer and decision, and the route prologue of a local session request. Any bytes either
// read or are refused with the protocol's own errors; what reads, written again and read
// back, keeps its meaning, and a second round changes nothing more.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "core/base/error.h"
#include "core/discovery/callback_messages.h"
#include "core/platform/ansi_code_page.h"
#include "core/session/route_prologue.h"
#include "core/wire/memory_byte_stream.h"

namespace {

const qrv::platform::AnsiCodePage& CodePage() {
  static const qrv::platform::AnsiCodePage codePage;
  return codePage;
}

void CheckAnnouncement(qrv::MemoryByteStream& input) {
  const auto first = qrv::ReadAnnouncement(input);
  qrv::MemoryByteStream written;
  qrv::WriteAnnouncement(written, first);
  qrv::MemoryByteStream again(written.Output());
  const auto second = qrv::ReadAnnouncement(again);
  qrv::MemoryByteStream rewritten;
  qrv::WriteAnnouncement(rewritten, second);
  qrv::MemoryByteStream third(rewritten.Output());
  if (qrv::ReadAnnouncement(third) != second) std::abort();
  if (second.lines.size() != first.lines.size()) std::abort();
}

void CheckHopList(const qrv::ByteBuffer& block) {
  const auto hops = qrv::DecodeHopList(block.Bytes(), CodePage());
  const auto again = qrv::DecodeHopList(qrv::EncodeHopList(hops, CodePage()).Bytes(), CodePage());
  if (again.size() != hops.size()) std::abort();
  const auto third = qrv::DecodeHopList(qrv::EncodeHopList(again, CodePage()).Bytes(), CodePage());
  if (third != again) std::abort();
}

void CheckPrologue(qrv::MemoryByteStream& input) {
  const auto first = qrv::ReadRoutePrologue(input, CodePage());
  qrv::MemoryByteStream written;
  qrv::WriteRoutePrologue(written, first, CodePage());
  qrv::MemoryByteStream again(written.Output());
  const auto second = qrv::ReadRoutePrologue(again, CodePage());
  if (second.route != first.route || second.hops.size() != first.hops.size()) std::abort();
  qrv::MemoryByteStream rewritten;
  qrv::WriteRoutePrologue(rewritten, second, CodePage());
  qrv::MemoryByteStream third(rewritten.Output());
  if (qrv::ReadRoutePrologue(third, CodePage()) != second) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte picks the message and the chunking of the input.
  const std::uint8_t control = data[0];
  qrv::MemoryByteStream input(std::span(data + 1, size - 1));
  input.SetMaxChunk(control >> 4);
  try {
    switch (control % 4) {
      case 0:
        CheckAnnouncement(input);
        break;
      case 1:
        if (const auto block = qrv::ReadPollAnswer(input)) CheckHopList(*block);
        break;
      case 2:
        qrv::ReadControlDecision(input);
        break;
      default:
        CheckPrologue(input);
        break;
    }
  } catch (const qrv::Error&) {
    // Refused with the protocol's own errors: the listener ends that connection.
  }
  return 0;
}
