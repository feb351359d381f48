// The rounds of a console session over any byte stream, and the state they share with the
// window (or the CLI): the account, the output not yet shown, the one command line waiting to
// be sent. TTelnetThread runs them over its TCP session; tests and the fuzzer over scripted
// bytes.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "core/tools/telnet_messages.h"
#include "core/wire/byte_buffer.h"
#include "core/wire/byte_stream.h"
#include "core/wire/session_key.h"

namespace qrv {

// Why a console session ended (kRunning while it runs).
enum class TelnetEnd {
  kRunning,
  kStopped,        // the owner asked it to stop
  kNotOpened,      // the session could not be opened
  kServerClosed,   // the server closed the connection (or it broke)
  kDecryptFailed,  // output that did not decrypt
  kEncryptFailed,  // a command line that could not be encrypted (a revoked key)
  kOutputTooLong,  // an output block beyond kMaxTelnetOutputBlock
  kSystemRefused,  // the server refused the system account too
  kProtocolError,  // anything else the protocol does not allow
};

// A short English text for logs, the CLI and tests ("server closed").
std::string_view TelnetEndText(TelnetEnd end) noexcept;

// What the rounds share with the owner of the session. The mode is written by the owner and
// read by the worker once per round; the buffers are exchanged under FLocker.
class TelnetShared {
 public:
  // Output waiting beyond this many bytes holds the next round back until the owner takes
  // some: a server cannot make a console that is not reading grow without bound.
  static constexpr std::size_t kMaxUnreadOutput = 16 * 1024 * 1024;

  std::int32_t Mode() const noexcept { return FMode.load(std::memory_order_acquire); }
  // Any thread; the next round sends the change.
  void SetMode(std::int32_t mode);

  // Takes the output received so far (UTF-8) and empties the buffer.
  std::string TakeOutput();
  // One command line to send; false (nothing changes) while an earlier one is waiting.
  bool OfferInput(std::string line);
  bool InputPending() const;

  // Worker side ---------------------------------------------------------------------------
  // Appends output and calls the notification.
  void AppendOutput(std::string_view text);
  std::string TakeInput();
  // Asks the rounds to end and wakes a wait; the owner also wakes a blocked read itself.
  void RequestStop();
  bool StopRequested() const noexcept { return stop_.load(std::memory_order_acquire); }
  // Waits up to `wait`, ended early by input, a mode other than `sentMode` or a stop.
  void WaitQuietly(std::chrono::milliseconds wait, std::int32_t sentMode);
  // Waits while more than kMaxUnreadOutput bytes are unread (or until a stop).
  void WaitForReader();
  // The mode was refused: when the owner has not changed it meanwhile it becomes 0.
  void FallBackFrom(std::int32_t refusedMode);

  // Called by the worker after output arrived or the mode fell back, on the worker's thread.
  std::function<void()> notify;

  std::atomic<std::int32_t> FMode{0};
  mutable std::mutex FLocker;
  std::string FOutputBuffer;
  std::string FInputBuffer;

 private:
  std::condition_variable wake_;
  std::atomic<bool> stop_{false};
};

// The rounds themselves. Run returns when the session ends; it never throws.
class TelnetSession {
 public:
  // A round that carried nothing and came back sooner than this is followed by a wait of the
  // same length, so an idle console does not ask a fast server thousands of times a second.
  static constexpr std::chrono::milliseconds kQuietRound{20};

  TelnetSession(IByteStream& stream, SessionKeyHandle key, TelnetShared& shared)
      : stream_(stream), key_(std::move(key)), shared_(shared) {}

  // The wait after a quiet round (kQuietRound; scripted streams in tests and the fuzzer need
  // none).
  void SetQuietWait(std::chrono::milliseconds wait) noexcept { quietWait_ = wait; }

  TelnetEnd Run();
  // One round; kRunning while the session goes on. Throws Error from the stream.
  TelnetEnd Round();

  // The detail of the end for logs ("output block of 5000000 bytes").
  const std::string& Detail() const noexcept { return detail_; }
  // The current-user account was asked for and refused at least once.
  bool UserRefused() const noexcept { return userRefused_; }

 private:
  void DeliverOutput();

  IByteStream& stream_;
  SessionKeyHandle key_;
  TelnetShared& shared_;
  std::chrono::milliseconds quietWait_ = kQuietRound;
  std::int32_t lastSentMode_ = -1;
  bool userRefused_ = false;
  ByteBuffer block_;
  std::u16string units_;
  char16_t pendingHigh_ = 0;  // a high surrogate that ended the last block
  std::string detail_;
};

}  // namespace qrv
