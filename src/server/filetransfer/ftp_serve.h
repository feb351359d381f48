// The server side of the file-transfer session: what every command's handler shares, and
// the handlers themselves. They read and write every message with the console's codec.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "core/wire/session_key.h"
#include "core/wire/tcp_stream.h"
#include "server/backend/file_backend.h"
#include "server/fault_plan.h"

namespace qrv::server {

struct FtpServeContext {
  TcpStream& stream;
  SessionKeyHandle key;
  FileBackend& files;
  const FaultPlan& faults;
};

// Sends the waiting zeros a console reads while the server builds a long list, at most one
// per interval, so its read timeout never runs out.
class KeepAlive {
 public:
  explicit KeepAlive(TcpStream& stream) : stream_(stream) {}
  void Tick();

 private:
  static constexpr std::chrono::milliseconds kInterval{200};
  TcpStream& stream_;
  std::chrono::steady_clock::time_point last_ = std::chrono::steady_clock::now();
};

// The last part of a path in either syntax, as the file-transfer faults name files.
std::string LastPathPart(const std::string& path);

// The pause the faults ask for before each chunk of a download or upload.
void StallBeforeChunk(const FaultPlan& faults);

// Reads integers until one is not zero (the console sends zeros while a question is open)
// and returns that one.
std::int32_t WaitForConsole(TcpStream& stream);

// The errors of a request, as the console reads them: integer 0 when there are none, else a
// text block (its length, then the bytes); then the server waits for the console's decision
// to go on. False when the text cannot be encrypted.
bool SendErrorsAndWait(FtpServeContext& context, const std::string& errors);

// Each returns a short outcome for the server's log.
std::string ServeList(FtpServeContext& context);
std::string ServeDownload(FtpServeContext& context);
std::string ServeUpload(FtpServeContext& context);
std::string ServeDelete(FtpServeContext& context);
std::string ServeRename(FtpServeContext& context);
std::string ServeCreateFolder(FtpServeContext& context);

}  // namespace qrv::server
