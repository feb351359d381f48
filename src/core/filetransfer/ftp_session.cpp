// The shared steps of file-transfer commands: log lines, questions with waiting zeros, the
// continue and overwrite questions, waiting for the server, progress.
#include "core/filetransfer/ftp_session.h"

#include <condition_variable>

#include "core/base/error.h"
#include "core/wire/wire_units.h"

namespace qrv {
namespace {

// Where the main thread leaves the answer for the worker.
struct AnswerSlot {
  // Guards answer. The main thread writes it and the waiting worker reads it, so both sides take
  // this lock.
  std::mutex mutex;
  std::condition_variable answered;
  // Empty until the posted task stores a result. The worker loops on has_value(), so the stored
  // value is what ends Ask.
  std::optional<ModalResult> answer;
};

}  // namespace

// The session, setup, results, status box and canceled flag are held by reference and must outlive
// this object; only the key is moved in and owned.
FtpSession::FtpSession(IByteStream& stream, SessionKeyHandle key, const FtpSessionSetup& setup,
                       FtpResults& results, FtpStatusBox& status, const std::atomic<bool>& canceled)
    : stream_(stream),
      key_(std::move(key)),
      setup_(setup),
      results_(results),
      status_(status),
      canceled_(canceled) {}

void FtpSession::PostLogMessage(const std::string& text, LogColor color) {
  // Counted on the worker before anything is posted, so errorCount is complete when the worker
  // ends even if the main thread never runs the line.
  if (color == kLogRed) ++results_.errorCount;
  if (!setup_.onLog) return;
  TQRVStatusMessage line;
  line.LogMessageText = text;
  line.LogMessageColor = color;
  // The task captures copies of the handler and the alive pointer, not this or setup_, so it can
  // still run after the session is gone. A null alive pointer means no owner check is made.
  setup_.mainThread.Post([line = std::move(line), handler = setup_.onLog, alive = setup_.alive] {
    if (!alive || *alive) handler(line);
  });
}

ModalResult FtpSession::Ask(const std::string& text, QuestionButtons buttons) {
  // Shared with the main thread, which may answer after this worker has given up.
  auto slot = std::make_shared<AnswerSlot>();
  // The slot is captured by shared_ptr, so it stays valid for the main thread even if this worker
  // has left Ask by an exception.
  setup_.mainThread.Post([slot, question = FtpQuestion{text, buttons}, handler = setup_.onQuestion,
                          alive = setup_.alive] {
    // No is the default when there is no handler, when the owner is gone, or when the handler
    // throws.
    ModalResult answer = ModalResult::kNo;
    if (handler && (!alive || *alive)) {
      try {
        answer = handler(question);
      } catch (...) {
        // A failing dialog counts as No: nothing is overwritten, nothing goes on.
      }
    }
    {
      // The answer is stored under the lock, so the worker cannot test the predicate, miss the
      // answer and then sleep through the notify.
      std::scoped_lock lock(slot->mutex);
      slot->answer = answer;
    }
    slot->answered.notify_all();
  });
  std::unique_lock lock(slot->mutex);
  while (!slot->answer) {
    // The lock is dropped around the send so a slow send cannot keep the main thread from storing
    // the answer. For example, with a 1000 ms interval and an answer after 2.5 s, zeros go out at
    // about 0, 1 and 2 s.
    lock.unlock();
    SendInteger(stream_, 0);
    lock.lock();
    // The predicate form of wait_for ignores spurious wakeups. It returns early once the answer is
    // stored, otherwise after one interval, which sends the next zero.
    slot->answered.wait_for(lock, setup_.questionKeepAlive,
                            [&] { return slot->answer.has_value(); });
  }
  return *slot->answer;
}

bool FtpSession::AskToContinue(const std::string& errorText, std::string_view separator,
                               std::string_view endingKey, bool sendOne, bool logInterruption) {
  const std::string text = Text("ftp_op_some_errors_occurred_while_operation") +
                           std::string(separator) + errorText + "\r" + Text(endingKey);
  try {
    // Any answer other than Yes ends the operation as cancelled. Nothing more is sent, only the
    // waiting zeros that went before.
    if (Ask(text, QuestionButtons::kYesNo) != ModalResult::kYes) {
      results_.errorCode = kTransferCancelled;
      return false;
    }
    if (sendOne) SendInteger(stream_, 1);
  } catch (const Error&) {
    if (logInterruption) PostLogMessage(Text("ftp_op_connection_interrupted"), kLogRed);
    throw;
  }
  return true;
}

bool FtpSession::DecideOverwrite(const std::string& target, const std::string& source) {
  // kept_ lives across calls: after Yes to all or No to all, later targets are decided without
  // asking. Plain Yes or No leaves kept_ at kNone, so the next target asks again.
  bool overwrite = kept_ == KeptAnswer::kYesToAll;
  if (kept_ == KeptAnswer::kNone) {
    const ModalResult answer =
        Ask(Format("ftp_op_file_exists_rewrite_it", target), QuestionButtons::kYesNoNoAllYesAll);
    if (answer == ModalResult::kNoToAll) kept_ = KeptAnswer::kNoToAll;
    if (answer == ModalResult::kYesToAll) kept_ = KeptAnswer::kYesToAll;
    overwrite = answer == ModalResult::kYes || answer == ModalResult::kYesToAll;
  }
  // Integer 1 is sent whether the answer came from the dialog or from kept_. Only a kept file adds
  // the 0 that follows.
  SendInteger(stream_, 1);
  if (!overwrite) {
    SendInteger(stream_, 0);
    results_.fileExceptions.push_back(source);
    PostLogMessage(Format("ftp_op_file_exists_and_not_rewritten", target), kLogGreen);
    return false;
  }
  PostLogMessage(Format("ftp_op_file_will_be_rewritten", target), kLogGreen);
  return true;
}

// The first nonzero integer is read and discarded. The caller's next ReceiveInteger gets the
// integer after it.
void FtpSession::WaitForServer() {
  // The reads block, so no pause between the zeros is needed.
  while (ReceiveInteger(stream_) == 0) {
  }
}

void FtpSession::StartProgress(std::int64_t totalBytes, std::int64_t totalFiles) {
  // emplace replaces any earlier progress. Progress, RefreshProgress and FinalStatus dereference
  // progress_, so this call must come first.
  progress_.emplace(setup_.texts, setup_.numbers, TransferProgress::Clock::now());
  progress_->SetTotals(totalBytes, totalFiles);
}

void FtpSession::RefreshProgress(std::chrono::milliseconds after, const std::string& source,
                                 const std::string& target, std::int64_t fileSize) {
  const auto now = TransferProgress::Clock::now();
  // The elapsed count must be strictly greater than after. With after 0, a second call within the
  // same tick does nothing.
  if (progress_->SinceRefresh(now) <= after.count()) return;
  // The lock is taken only when a refresh happens, so skipped calls never contend with the timer's
  // Snapshot.
  std::scoped_lock lock(status_.locker);
  progress_->Refresh(now, source, target, fileSize, status_.status);
}

void FtpSession::FinalStatus() {
  std::scoped_lock lock(status_.locker);
  progress_->Final(status_.status);
}

}  // namespace qrv
