// Counting SIGINT: the handler does one lock-free increment and nothing else.
#include <signal.h>

#include <atomic>

#include "core/platform/interrupt_signal.h"

namespace qrv::platform {
namespace {

std::atomic<int> interrupts{0};
static_assert(std::atomic<int>::is_always_lock_free, "the handler may only touch lock-free data");

struct sigaction previous;

extern "C" void CountInterrupt(int) {
  interrupts.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

InterruptWatch::InterruptWatch() {
  interrupts.store(0);
  struct sigaction action {};
  action.sa_handler = CountInterrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;  // reads and writes elsewhere go on undisturbed
  sigaction(SIGINT, &action, &previous);
}

InterruptWatch::~InterruptWatch() {
  sigaction(SIGINT, &previous, nullptr);
}

int InterruptWatch::Count() const noexcept {
  return interrupts.load(std::memory_order_relaxed);
}

}  // namespace qrv::platform
