// Whether a standard stream is a terminal: the CLI draws its progress line only there.
#pragma once

namespace qrv::platform {

enum class StandardStream { kInput, kOutput, kError };

bool IsTerminal(StandardStream stream) noexcept;

}  // namespace qrv::platform
