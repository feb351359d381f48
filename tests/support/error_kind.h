// The kind of qrv::Error a piece of code throws, so a test can state the kind it expects.
#pragma once

#include <gtest/gtest.h>

#include "core/base/error.h"

namespace qrv::test {

// Runs f and returns the kind of the qrv::Error it throws; a test failure when it throws
// none.
template <typename F>
ErrorKind ErrorKindOf(F&& f) {
  try {
    f();
  } catch (const Error& error) {
    return error.Kind();
  }
  ADD_FAILURE() << "no qrv::Error was thrown";
  return ErrorKind::kCancelled;
}

}  // namespace qrv::test
