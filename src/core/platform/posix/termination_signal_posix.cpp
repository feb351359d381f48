// Termination requests on POSIX systems: SIGINT and SIGTERM are blocked in every thread and
// taken synchronously by sigwait.
#include <signal.h>

#include "core/platform/termination_signal.h"

namespace qrv::platform {
namespace {

sigset_t TerminationSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  return set;
}

}  // namespace

void PrepareForTerminationRequest() {
  const sigset_t set = TerminationSignals();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void WaitForTerminationRequest() {
  const sigset_t set = TerminationSignals();
  int signal = 0;
  sigwait(&set, &signal);
}

}  // namespace qrv::platform
