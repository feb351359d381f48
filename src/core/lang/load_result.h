// The outcome of loading a language file: a status and a description for the user.
#pragma once

#include <string>

namespace qrv {

enum class LoadStatus {
  kOk,
  kNotFound,   // no such file (or no language of that name)
  kReadError,  // the file exists but could not be read
  kTooLarge,   // the file is larger than any language file can sensibly be
};

// Loaders of language files never throw: a bad or missing file is reported here and the
// caller decides what to show.
struct [[nodiscard]] LoadResult {
  LoadStatus status = LoadStatus::kOk;
  std::string description;

  explicit operator bool() const noexcept { return status == LoadStatus::kOk; }
};

}  // namespace qrv
