// Whole command-channel sessions typed in from the layout, checked against both halves: the
// console's request writers and send thread, and the server peer's command handler with the
// requests it refuses.
#include <gtest/gtest.h>

#include <optional>

#include "core/session/command_messages.h"
#include "core/session/send_thread.h"
#include "core/wire/memory_byte_stream.h"
#include "server/command/command_handler.h"
#include "server_half.h"
#include "support/transcript.h"

namespace qrv {
namespace {

using test::Console;
using test::ConsolePacked;
using test::Server;
using test::ServerPacked;
using test::Side;

// Integer 2, then the connection ID "C1" as a line.
constexpr const char* kOpening = "00000002 43310D0A";

// One whole session. backendCalls lists what the server's recording backend must log for it, and
// stays empty where the server answers without the backend (keep-alive, empty clipboard) or
// refuses the request.
struct CommandCase {
  const char* what;
  // What the console's writer makes; nullopt for requests only a hostile console sends.
  std::optional<CommandRequest> written;
  test::Transcript transcript;
  std::vector<std::string> backendCalls;
};

// A function-local static, so both tests share one list that is built on the first call. The hex
// units are compared as bytes and never interpreted here.
const std::vector<CommandCase>& Cases() {
  static const std::vector<CommandCase> cases = {
      {"a keep-alive is answered with 5",
       WriteKeepAliveRequest(),
       {Console(kOpening), ConsolePacked("08000000 FFFE 3500 0D000A00"),
        Server("00000000 00000001 00000001"), ServerPacked("08000000 FFFE 3500 0D000A00")},
       {}},
      {"a thumbnail for the list, with the overlay offered",
       WriteThumbnailRequest(96, true),
       {Console(kOpening),
        ConsolePacked("20000000 FFFE 39003600 0D000A00 610076006100740061007200 0D000A00 "
                      "3600 0D000A00"),
        Server("00000000 00000001 00000001"),
        ServerPacked("1E000000 FFFE 3100 0D000A00 610076006100740061007200 0D000A00 "
                     "3600 0D000A00 424D")},
       {"thumbnail 96"}},
      {"a program run in a window of the console's: no reply",
       WriteRunProgramRequest("calc.exe", false, 77),
       {Console(kOpening),
        ConsolePacked("30000000 FFFE 630061006C0063002E00650078006500 0D000A00 "
                      "730068006F007700 0D000A00 37003700 0D000A00 3800 0D000A00"),
        Server("00000000 00000001 FFFFFFFF")},
       {"run calc.exe show 77"}},
      {"a process killed, answered with the process list",
       WriteKillProcessRequest(2480),
       {Console(kOpening),
        ConsolePacked("20000000 FFFE 6B0069006C006C00 0D000A00 3200340038003000 0D000A00 "
                      "3900 0D000A00"),
        Server("00000000 00000001 00000001"),
        ServerPacked("1A000000 FFFE 700072006F006300650073007300 0D000A00 3900 0D000A00 FFFE")},
       {"kill 2480"}},
      {"a service started, answered with the service list",
       WriteControlServiceRequest("Spooler", true),
       {Console(kOpening),
        ConsolePacked("2A000000 FFFE 73007400610072007400 0D000A00 "
                      "530070006F006F006C0065007200 0D000A00 31003100 0D000A00"),
        Server("00000000 00000001 00000001"),
        ServerPacked("1C000000 FFFE 73006500720076006900630065000D000A00 31003100 0D000A00 FFFE")},
       {"start Spooler"}},
      {"a lock: no reply",
       WriteShutdownRequest(ShutdownKind::kLock),
       {Console(kOpening), ConsolePacked("10000000 FFFE 3300 0D000A00 31003200 0D000A00"),
        Server("00000000 00000001 FFFFFFFF")},
       {"shutdown 3"}},
      {"an empty clipboard: a reply without lines or data",
       WriteClipboardGetRequest(),
       {Console(kOpening), ConsolePacked("14000000 FFFE 670065007400 0D000A00 31003300 0D000A00"),
        Server("00000000 00000001 00000001"), ServerPacked("0A000000 FFFE 31003300 0D000A00")},
       {}},
      {"kill without a decimal id is refused",
       std::nullopt,
       {Console(kOpening),
        ConsolePacked("1E000000 FFFE 6B0069006C006C00 0D000A00 320034007800 0D000A00 "
                      "3900 0D000A00"),
        Server("00000000 00000001 FFFFFFFF")},
       {}},
      {"kill with a blank before the id is refused",
       std::nullopt,
       {Console(kOpening),
        ConsolePacked("1E000000 FFFE 6B0069006C006C00 0D000A00 200031003200 0D000A00 "
                      "3900 0D000A00"),
        Server("00000000 00000001 FFFFFFFF")},
       {}},
      {"a verb the window list does not know is refused",
       std::nullopt,
       {Console(kOpening),
        ConsolePacked("1C000000 FFFE 6B0069006C006C00 0D000A00 3500 0D000A00 31003000 0D000A00"),
        Server("00000000 00000001 FFFFFFFF")},
       {}},
  };
  return cases;
}

// The record's ID "C1" must match the connection line in kOpening. Host and key are set so the
// send thread can run the console half.
class CommandTranscriptTest : public ::testing::Test {
 protected:
  CommandTranscriptTest() {
    record_->Edit([&](ConnectionSettings& settings) { settings.PeerHost = "127.0.0.1"; });
    record_->FConnectionID = "C1";
    record_->SetSecretKey(key_);
  }

  // The plain request the transcript's console sends.
  static std::vector<std::uint8_t> RequestOf(const CommandCase& c) {
    for (const test::Step& step : c.transcript)
      if (step.from == Side::kConsole && step.unit == test::Unit::kPacked)
        return test::HexBytes(step.hex);
    return {};
  }
  // nullopt when the server sends no packed unit. This is how the cases without a reply (program
  // run, lock, refused requests) are recognised.
  static std::optional<std::vector<std::uint8_t>> ReplyOf(const CommandCase& c) {
    for (const test::Step& step : c.transcript)
      if (step.from == Side::kServer && step.unit == test::Unit::kPacked)
        return test::HexBytes(step.hex);
    return std::nullopt;
  }

  // A fixed key rather than a generated one, so the transcript helpers, the send thread and the
  // server's logon registry all encrypt and decrypt the packed units with the same key.
  const SessionKeyHandle key_ = std::make_shared<SessionKey>(
      SessionCipher::kAes256,
      test::HexBytes("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f"));
  const ConnectionPtr record_ = TQRVConnection::Create(nullptr);
  NoConnections lookup_;
  platform::AnsiCodePage codePage_;
  RouteEnvironment route_{lookup_, codePage_};
};

// Only cases with a written request are run, since nullopt marks requests the console's writers
// never produce. Each case must meet four checks: the encoder's bytes equal the transcript's plain
// request; the send thread, fed the server's steps from memory, writes exactly the console's
// steps; it ends without error; and it reports data exactly when a reply exists, with those bytes.
TEST_F(CommandTranscriptTest, TheConsoleWritesAndReadsEachSession) {
  for (const CommandCase& c : Cases()) {
    if (!c.written) continue;
    EXPECT_EQ(EncodeCommand(*c.written), RequestOf(c)) << c.what;
    TSendThread thread(record_, EncodeCommand(*c.written), 5650, route_);
    MemoryByteStream stream(test::BytesFrom(c.transcript, Side::kServer, key_));
    thread.Converse(stream);
    EXPECT_EQ(test::Mismatch(c.transcript, Side::kConsole, key_, stream.Output()), "") << c.what;
    EXPECT_FALSE(thread.bError) << c.what;
    const auto reply = ReplyOf(c);
    ASSERT_EQ(thread.bDataExists, reply.has_value()) << c.what;
    if (reply) {
      const auto received = thread.ReceivedData.Bytes();
      EXPECT_EQ(std::vector<std::uint8_t>(received.begin(), received.end()), *reply) << c.what;
    }
  }
}

// Every case, including the refused ones, gets a fresh backend and handler, so recorded calls
// never carry over between cases. Options and the "C1" binding are shared. Every session must read
// code 2 from the opening, write exactly the server's steps, and make exactly the listed backend
// calls.
TEST_F(CommandTranscriptTest, TheServerPeerAnswersEachSession) {
  server::ServerOptions options;
  server::LogonRegistry logons;
  logons.Bind("C1", key_);
  for (const CommandCase& c : Cases()) {
    test::RecordingBackend backend;
    server::CommandHandler handler;
    const test::ServerHalf half = test::RunServerHalf(
        handler, options, logons, backend, test::BytesFrom(c.transcript, Side::kConsole, key_));
    EXPECT_EQ(half.sessionCode, 2) << c.what;
    EXPECT_EQ(test::Mismatch(c.transcript, Side::kServer, key_, half.written), "")
        << c.what << ": " << half.outcome;
    EXPECT_EQ(backend.calls, c.backendCalls) << c.what;
  }
}

}  // namespace
}  // namespace qrv
