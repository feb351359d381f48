// What the steps of one file-transfer command share: the session and its key, the results
// the owner reads at the end, the counters, and the ways to reach the user (log lines,
// questions, progress). The commands themselves are in ftp_commands.h.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/error_table.h"
#include "core/filetransfer/ftp_question.h"
#include "core/filetransfer/status_message.h"
#include "core/filetransfer/transfer_progress.h"
#include "core/lang/message_format.h"
#include "core/lang/text_messages.h"
#include "core/wire/byte_stream.h"
#include "core/wire/main_thread.h"
#include "core/wire/session_key.h"

namespace qrv {

// Receives one log line (only LogMessageText and LogMessageColor set) on the main thread.
// Lines are posted in order, before the worker's termination handler; the worker does not
// wait for them, so a main thread that waits for a worker cannot block it.
using FtpLogHandler = std::function<void(const TQRVStatusMessage& line)>;

// The progress record, written by the worker and read by the window's timer (FLocker).
struct FtpStatusBox {
  mutable std::mutex locker;
  TQRVStatusMessage status;

  TQRVStatusMessage Snapshot() const {
    std::scoped_lock lock(locker);
    return status;
  }
};

// What an operation leaves for its owner, read once the worker has ended.
struct FtpResults {
  // A TransferResult (core/base/error_table.h); for a list, rename or create folder the
  // server's reply (0 done).
  std::int32_t errorCode = kTransferBrokeOff;
  std::atomic<std::int32_t> errorCount{0};  // red log lines
  std::vector<std::string> result;          // the listing of fcList
  std::vector<std::string> fileExceptions;  // sources whose existing target was kept
  // The sources that reached their target whole: files, and after a complete download the
  // folders every file of which was copied. The second half of a move deletes these only
  // (after an upload, those a listing of their target folder shows as sent). An upload
  // writes each file's size as the bytes it sent.
  std::vector<std::string> copiedSources;
  // An upload's remote path of each of copiedSources, in the same order.
  std::vector<std::string> copiedTargets;
  // File bytes that travelled in chunks, and those found in place by digest (a resume).
  std::int64_t bytesTransferred = 0;
  std::int64_t bytesInPlace = 0;
};

// What the owner of a command gives it.
struct FtpSessionSetup {
  const TTextMessages& texts;
  IMainThread& mainThread;
  NumberFormat numbers;
  // The interval of the waiting zeros while a question is open.
  std::chrono::milliseconds questionKeepAlive{1000};
  FtpLogHandler onLog;
  FtpQuestionHandler onQuestion;  // without one every question is answered No
  // When set and false, deliveries still queued on the main thread are dropped (and open
  // questions answered No): the owner has gone.
  std::shared_ptr<const std::atomic<bool>> alive;
};

class FtpSession {
 public:
  FtpSession(IByteStream& stream, SessionKeyHandle key, const FtpSessionSetup& setup,
             FtpResults& results, FtpStatusBox& status, const std::atomic<bool>& canceled);

  IByteStream& Stream() noexcept { return stream_; }
  const SessionKeyHandle& Key() const noexcept { return key_; }
  const TTextMessages& Texts() const noexcept { return setup_.texts; }
  FtpResults& Results() noexcept { return results_; }
  bool Canceled() const noexcept { return canceled_.load(std::memory_order_acquire); }

  // A log line to the owner; a red one adds one to the error count. Without a log handler
  // the line is counted and dropped.
  void PostLogMessage(const std::string& text, LogColor color);
  // The text of a language key, formatted with one path.
  std::string Text(std::string_view key) const { return setup_.texts.Text(key); }
  std::string Format(std::string_view key, const std::string& path) const {
    return setup_.texts.Format(key, path);
  }

  // Asks on the main thread and, until the answer is there, sends an integer 0 every
  // keep-alive interval (the server reads them as "still waiting").
  ModalResult Ask(const std::string& text, QuestionButtons buttons);

  // The continue question after errors: "some errors occurred", the separator, the error
  // text, CR, the text of endingKey. Yes sends integer 1 when sendOne says so and returns
  // true; No sets the result to 2 and returns false. When the session breaks while the
  // question is open, "ftp_op_connection_interrupted" is logged first if logInterruption.
  bool AskToContinue(const std::string& errorText, std::string_view separator,
                     std::string_view endingKey, bool sendOne, bool logInterruption);

  // For an existing target: applies a kept "to all" answer or asks, sends integer 1, and for
  // a kept file integer 0; logs the outcome in green and adds a kept file's source to the
  // exceptions. True when the target is to be overwritten.
  bool DecideOverwrite(const std::string& target, const std::string& source);

  // Reads integers until one is not zero (the server sends zeros while it builds a list).
  void WaitForServer();

  // Progress of a download or upload.
  void StartProgress(std::int64_t totalBytes, std::int64_t totalFiles);
  TransferProgress& Progress() { return *progress_; }
  // Refreshes when more than `after` has passed since the last refresh.
  void RefreshProgress(std::chrono::milliseconds after, const std::string& source,
                       const std::string& target, std::int64_t fileSize);
  void FinalStatus();

 private:
  enum class KeptAnswer { kNone, kNoToAll, kYesToAll };

  IByteStream& stream_;
  SessionKeyHandle key_;
  const FtpSessionSetup& setup_;
  FtpResults& results_;
  FtpStatusBox& status_;
  const std::atomic<bool>& canceled_;
  KeptAnswer kept_ = KeptAnswer::kNone;  // lives as long as the operation
  std::optional<TransferProgress> progress_;
};

}  // namespace qrv
