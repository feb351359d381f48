// The console session's rounds and the state they share with the window.
#include "core/tools/telnet_session.h"

#include "core/base/error.h"
#include "core/wire/text_encoding.h"

namespace qrv {
namespace {

// The leading half of a UTF-16 pair (0xD800 to 0xDBFF); DeliverOutput holds such a unit back when
// a block ends on it.
bool IsHighSurrogate(char16_t unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}

}  // namespace

std::string_view TelnetEndText(TelnetEnd end) noexcept {
  switch (end) {
    case TelnetEnd::kRunning:
      return "running";
    case TelnetEnd::kStopped:
      return "stopped";
    case TelnetEnd::kNotOpened:
      return "not opened";
    case TelnetEnd::kServerClosed:
      return "server closed";
    case TelnetEnd::kDecryptFailed:
      return "output did not decrypt";
    case TelnetEnd::kEncryptFailed:
      return "input could not be encrypted";
    case TelnetEnd::kOutputTooLong:
      return "output block too long";
    case TelnetEnd::kSystemRefused:
      return "system account refused";
    case TelnetEnd::kProtocolError:
      return "protocol error";
  }
  // Reached only for a value outside the enumerators, since each named one returns above.
  return "unknown";
}

// The store is made under FLocker because WaitQuietly tests Mode() under the same lock, so the
// change cannot slip between its test and its sleep.
void TelnetShared::SetMode(std::int32_t mode) {
  {
    std::scoped_lock lock(FLocker);  // so a quiet wait cannot miss the change
    FMode.store(mode, std::memory_order_release);
  }
  wake_.notify_all();
}

// The notify_all wakes a worker in WaitForReader, which now finds the buffer empty.
std::string TelnetShared::TakeOutput() {
  std::string output;
  {
    std::scoped_lock lock(FLocker);
    output.swap(FOutputBuffer);
  }
  wake_.notify_all();
  return output;
}

bool TelnetShared::OfferInput(std::string line) {
  {
    std::scoped_lock lock(FLocker);
    // An empty buffer means a free slot, so an empty line is accepted yet leaves InputPending
    // false.
    if (!FInputBuffer.empty()) return false;
    FInputBuffer = std::move(line);
  }
  wake_.notify_all();
  return true;
}

bool TelnetShared::InputPending() const {
  std::scoped_lock lock(FLocker);
  return !FInputBuffer.empty();
}

void TelnetShared::AppendOutput(std::string_view text) {
  {
    std::scoped_lock lock(FLocker);
    FOutputBuffer += text;
  }
  // Called after the lock is released, so a handler that takes the output on this thread does not
  // block on the non-recursive mutex.
  if (notify) notify();
}

std::string TelnetShared::TakeInput() {
  std::scoped_lock lock(FLocker);
  std::string line;
  line.swap(FInputBuffer);
  return line;
}

void TelnetShared::RequestStop() {
  {
    std::scoped_lock lock(FLocker);
    stop_.store(true, std::memory_order_release);
  }
  wake_.notify_all();
}

void TelnetShared::WaitQuietly(std::chrono::milliseconds wait, std::int32_t sentMode) {
  std::unique_lock lock(FLocker);
  // Ends at the timeout or when a stop, a waiting line or a mode other than the one last sent
  // appears.
  wake_.wait_for(lock, wait,
                 [&] { return StopRequested() || !FInputBuffer.empty() || Mode() != sentMode; });
}

void TelnetShared::WaitForReader() {
  std::unique_lock lock(FLocker);
  wake_.wait(lock, [&] { return StopRequested() || FOutputBuffer.size() <= kMaxUnreadOutput; });
}

void TelnetShared::FallBackFrom(std::int32_t refusedMode) {
  std::int32_t expected = refusedMode;
  // The mode is replaced only while it still equals the refused one, so a mode the owner set
  // meanwhile is kept.
  FMode.compare_exchange_strong(expected, static_cast<std::int32_t>(TelnetMode::kSystem),
                                std::memory_order_acq_rel);
  if (notify) notify();
}

TelnetEnd TelnetSession::Run() {
  try {
    for (;;) {
      const TelnetEnd end = Round();
      if (end != TelnetEnd::kRunning) return end;
    }
  } catch (const Error& error) {
    detail_ = error.what();
    // A stop shuts the stream down, so the failed read it causes is reported as kStopped, not as a
    // broken server.
    if (shared_.StopRequested() || error.Kind() == ErrorKind::kCancelled)
      return TelnetEnd::kStopped;
    if (error.Kind() == ErrorKind::kProtocolError) return TelnetEnd::kProtocolError;
    return TelnetEnd::kServerClosed;
  } catch (const std::exception& error) {
    detail_ = error.what();
    return shared_.StopRequested() ? TelnetEnd::kStopped : TelnetEnd::kProtocolError;
  }
}

TelnetEnd TelnetSession::Round() {
  shared_.WaitForReader();
  if (shared_.StopRequested()) return TelnetEnd::kStopped;
  // Taken after WaitForReader, so time spent waiting for the owner does not count toward the
  // quiet-round test.
  const auto started = std::chrono::steady_clock::now();
  bool carried = false;

  const std::int32_t mode = shared_.Mode();
  if (mode == lastSentMode_) {
    SendModeUnchanged(stream_);
  } else {
    lastSentMode_ = mode;
    SendModeChange(stream_, mode);
    if (ReceiveModeAnswer(stream_) < 0) {
      // Asking for the system account again after it was refused would loop for ever.
      if (mode == static_cast<std::int32_t>(TelnetMode::kSystem)) {
        detail_ = "the server refused the system account";
        return TelnetEnd::kSystemRefused;
      }
      userRefused_ = true;
      // With -1 the next round sends a mode change again, whichever mode FallBackFrom left.
      lastSentMode_ = -1;
      shared_.FallBackFrom(mode);
      return TelnetEnd::kRunning;
    }
    // A mode exchange is traffic, so this round skips the quiet wait.
    carried = true;
  }

  switch (ReceiveTelnetOutput(stream_, key_, block_, units_)) {
    case TelnetBlockStatus::kOk:
      break;
    case TelnetBlockStatus::kTooLong:
      detail_ = "an output block beyond " + std::to_string(kMaxTelnetOutputBlock) + " bytes";
      return TelnetEnd::kOutputTooLong;
    case TelnetBlockStatus::kDecryptFailed:
      detail_ = "an output block did not decrypt";
      return TelnetEnd::kDecryptFailed;
  }
  if (!units_.empty()) {
    DeliverOutput();
    carried = true;
  }

  const std::string line = shared_.TakeInput();
  // Called every round, with an empty line when none waits.
  if (!SendTelnetInput(stream_, key_, line)) {
    detail_ = "a command line could not be encrypted";
    return TelnetEnd::kEncryptFailed;
  }
  if (!line.empty()) carried = true;

  // With a 20 ms quiet wait, a round that carried nothing and took 3 ms then waits up to a further
  // 20 ms, ended early by input, a mode change or a stop.
  if (!carried && std::chrono::steady_clock::now() - started < quietWait_) {
    shared_.WaitQuietly(quietWait_, lastSentMode_);
  }
  return TelnetEnd::kRunning;
}

void TelnetSession::DeliverOutput() {
  // joined must outlive this view until the conversion below, which is why it is declared here.
  std::u16string_view units = units_;
  std::u16string joined;
  if (pendingHigh_ != 0) {
    joined.reserve(units.size() + 1);
    joined += pendingHigh_;
    joined += units;
    units = joined;
    pendingHigh_ = 0;
  }
  // A high surrogate at the end may find its low half in the next block.
  if (!units.empty() && IsHighSurrogate(units.back())) {
    pendingHigh_ = units.back();
    units.remove_suffix(1);
  }
  // A block holding only one held-back high surrogate appends nothing and calls no notification.
  if (!units.empty()) shared_.AppendOutput(Utf16ToUtf8(units));
}

}  // namespace qrv
