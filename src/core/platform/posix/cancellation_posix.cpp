// The cancellation signal on POSIX systems: a pipe whose read end becomes readable.
#include "core/platform/cancellation.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "core/base/error.h"

namespace qrv::platform {

Cancellation::Cancellation() {
  int fds[2];
  if (::pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) {
    const int error = errno;
    throw Error(ErrorKind::kConnectionFailed,
                std::string("cannot create a pipe: ") + std::strerror(error), error);
  }
  readFd_ = fds[0];
  writeFd_ = fds[1];
}

Cancellation::~Cancellation() {
  ::close(readFd_);
  ::close(writeFd_);
}

void Cancellation::Cancel() noexcept {
  if (cancelled_.exchange(true)) return;
  // Never read back: every later wait sees it too.
  const char byte = 1;
  [[maybe_unused]] const auto written = ::write(writeFd_, &byte, 1);
}

}  // namespace qrv::platform
