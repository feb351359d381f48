// One file-transfer command run against an in-memory session: the server's bytes are given,
// the console's bytes collected; log lines, questions and results are kept for the test.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "core/base/error.h"
#include "core/filetransfer/ftp_commands.h"
#include "core/lang/language.h"
#include "core/wire/main_thread.h"
#include "core/wire/memory_byte_stream.h"
#include "ftp_wire.h"
#include "support/hex_bytes.h"

namespace qrv::test {

inline SessionKeyHandle TestKey() {
  // One key, made once, is shared by the session, the scripted server bytes and the reader of the
  // console's output, so both sides encrypt alike.
  static const SessionKeyHandle key =
      std::make_shared<SessionKey>(SessionCipher::kRc4_40, HexBytes("0102030405"));
  return key;
}

// The English texts, as the program ships them.
inline const TTextMessages& EnglishTexts() {
  // Loaded once per process. A failed switch is reported in whichever test first asks for a text.
  static const std::unique_ptr<Language> language = [] {
    auto english = std::make_unique<Language>(QUORVANE_SOURCE_DIR);
    EXPECT_TRUE(static_cast<bool>(english->Switch("English")));
    return english;
  }();
  return language->Messages();
}

struct LogLine {
  std::string text;
  LogColor color;
  bool operator==(const LogLine&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const LogLine& line) {
  // Lets gtest print a mismatching LogLine, with its color in hex.
  return out << "{\"" << line.text << "\", 0x" << std::hex << line.color << std::dec << "}";
}

// A memory stream that lets a test act when the console has written a number of bytes (to
// cancel between chunks) or make writes fail from then on (a broken session).
class ScriptedStream final : public IByteStream {
 public:
  explicit ScriptedStream(const Bytes& input) : memory_(input) {}
  void ReadExact(std::span<std::uint8_t> out) override { memory_.ReadExact(out); }
  std::size_t ReadSome(std::span<std::uint8_t> out) override { return memory_.ReadSome(out); }
  void WriteAll(std::span<const std::uint8_t> bytes) override {
    // The check runs before writing. A write that starts at or past the limit throws and writes
    // nothing, while one that crosses the limit still goes through.
    if (failAfter_ && memory_.Output().size() >= *failAfter_) {
      throw Error(ErrorKind::kConnectionClosed, "the server closed the connection");
    }
    memory_.WriteAll(bytes);
    // The hook gets the total written so far, including this write.
    if (onWrite_) onWrite_(memory_.Output().size());
  }
  const Bytes& Output() const { return memory_.Output(); }
  std::size_t UnreadInput() const { return memory_.UnreadInput(); }
  void OnWrite(std::function<void(std::size_t written)> hook) { onWrite_ = std::move(hook); }
  void FailWritesAfter(std::size_t bytes) { failAfter_ = bytes; }

 private:
  MemoryByteStream memory_;
  std::function<void(std::size_t)> onWrite_;
  std::optional<std::size_t> failAfter_;
};

class FtpHarness {
 public:
  // setup_ is already built before this body runs, so only its onLog and onQuestion callbacks are
  // filled in here.
  FtpHarness() {
    setup_.onLog = [this](const TQRVStatusMessage& line) {
      log.push_back({line.LogMessageText, line.LogMessageColor});
      if (onLog) onLog(log.back());
    };
    setup_.onQuestion = [this](const FtpQuestion& question) {
      questions.push_back(question.text);
      // A question with no answer left fails the test and is answered No.
      if (answers.empty()) {
        ADD_FAILURE() << "an unexpected question: " << question.text;
        return ModalResult::kNo;
      }
      const ModalResult answer = answers.front();
      answers.pop_front();
      return answer;
    };
  }

  // Runs the command; returns the kind of error that ended the session, if one did.
  std::optional<ErrorKind> Run(FtpCommand command, const FtpParams& params, const Bytes& server) {
    // Each run gets a new stream. The stream is kept after the run so Output can read what the
    // console wrote, which means Output needs a prior Run.
    stream = std::make_unique<ScriptedStream>(server);
    if (streamHook) streamHook(*stream);
    // The session shares results, status and canceled with the test, which may set canceled from a
    // stream hook.
    FtpSession session(*stream, key, setup_, results, status, canceled);
    try {
      RunFtpCommand(session, command, params);
    } catch (const Error& error) {
      return error.Kind();
    }
    // This check runs only when no error ended the run.
    EXPECT_EQ(stream->UnreadInput(), 0u) << "the console left server bytes unread";
    return std::nullopt;
  }

  WireReader Output() const { return WireReader(stream->Output(), TestKey()); }
  WireScript Server() const { return WireScript(TestKey()); }
  std::vector<std::string> RedLines() const {
    std::vector<std::string> red;
    for (const LogLine& line : log) {
      if (line.color == kLogRed) red.push_back(line.text);
    }
    return red;
  }
  std::string Text(std::string_view name) const { return EnglishTexts().Text(name); }
  std::string Format(std::string_view name, const std::string& path) const {
    return EnglishTexts().Format(name, path);
  }

  std::vector<LogLine> log;
  std::function<void(const LogLine&)> onLog;
  std::vector<std::string> questions;
  std::deque<ModalResult> answers;
  std::function<void(ScriptedStream&)> streamHook;
  SessionKeyHandle key = TestKey();
  FtpResults results;
  FtpStatusBox status;
  std::atomic<bool> canceled{false};
  std::unique_ptr<ScriptedStream> stream;

 private:
  // Declared before setup_, which refers to it, so it is constructed first.
  InlineMainThread mainThread_;
  // Holds the English texts, the inline main thread and a one-second timeout; the callbacks are
  // set in the constructor.
  FtpSessionSetup setup_{
      EnglishTexts(), mainThread_, {}, std::chrono::milliseconds(1000), {}, {}, {}};
};

}  // namespace qrv::test
