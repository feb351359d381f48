// The server peer's half of a transcript: one session handler serving typed-in console bytes
// on a loopback connection, with a backend that records what the sessions asked of it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/base/error.h"
#include "core/platform/ansi_code_page.h"
#include "core/platform/tcp_socket.h"
#include "core/wire/tcp_stream.h"
#include "core/wire/wire_units.h"
#include "server/backend/server_backend.h"
#include "server/logon_registry.h"
#include "server/server_log.h"
#include "server/server_options.h"
#include "server/session_context.h"

namespace qrv::test {

// Answers with small fixed data and records every call as one line of text.
class RecordingBackend final : public server::IServerBackend, public server::ICommandBackend {
 public:
  std::string ComputerName() const override { return "PC1"; }
  std::string MacAddress() const override { return "0011223344AA"; }
  server::ICommandBackend* Commands() override { return this; }

  std::vector<TProcessInfo> Processes() override { return {}; }
  std::vector<TWindowInfo> Windows() override { return {}; }
  std::vector<TServiceInfo> Services() override { return {}; }
  bool KillProcess(std::uint32_t processId) override {
    return Record("kill " + std::to_string(processId));
  }
  bool CloseWindow(std::uint32_t handle) override {
    return Record("close " + std::to_string(handle));
  }
  bool ControlService(const std::string& name, bool start) override {
    return Record(std::string(start ? "start " : "stop ") + name);
  }
  void RunProgram(const std::string& path, const std::string& showMode,
                  const std::string& windowHandle) override {
    Record("run " + path + " " + showMode + " " + windowHandle);
  }
  void Shutdown(int kind) override { Record("shutdown " + std::to_string(kind)); }
  void ShowMessage(const std::string& text, const std::string& sender) override {
    Record("message " + text + " / " + sender);
  }
  void SetBlankScreenText(const std::string& text) override { Record("blank " + text); }
  server::ClipboardState Clipboard() override { return clipboard; }
  void SetClipboard(server::ClipboardState state) override {
    Record("clipboard " + state.kind);
    clipboard = std::move(state);
  }
  TQRVMonitorArray Monitors() override { return {}; }
  std::vector<std::uint8_t> Thumbnail(int width) override {
    Record("thumbnail " + std::to_string(width));
    return {'B', 'M'};
  }
  bool VideoOverlayAvailable() override { return true; }
  bool StoreUpgradeFile(const std::string& name, const std::vector<std::uint8_t>& data) override {
    Record("file " + name + " " + std::to_string(data.size()));
    return storeFiles;
  }
  void RecordUpgradeAction(int action) override { Record("action " + std::to_string(action)); }

  std::vector<std::string> calls;
  server::ClipboardState clipboard;
  bool storeFiles = true;

 private:
  bool Record(std::string call) {
    calls.push_back(std::move(call));
    return true;
  }
};

struct ServerHalf {
  std::int32_t sessionCode = 0;  // as the peer's dispatcher read it
  std::string outcome;           // the handler's log line, or the error that ended it
  std::vector<std::uint8_t> written;
};

// Writes the console's bytes to a loopback connection, lets the dispatcher's read of the
// session code and the handler run on this thread, and returns what the handler wrote. The
// bytes are few, so they wait in the socket's buffers and nothing runs concurrently.
inline ServerHalf RunServerHalf(server::ISessionHandler& handler,
                                const server::ServerOptions& options, server::LogonRegistry& logons,
                                server::IServerBackend& backend,
                                std::span<const std::uint8_t> consoleBytes) {
  platform::TcpListener listener;
  listener.Listen("127.0.0.1", 0);
  TcpStream console;
  console.Connect("127.0.0.1", listener.Port());
  TcpStream served(listener.Accept(kDefaultConnectTimeout));
  console.WriteAll(consoleBytes);

  ServerHalf half;
  server::ServerLog log;
  const platform::AnsiCodePage codePage;
  server::SessionContext context{served, "127.0.0.1", options, logons, backend, log, codePage};
  try {
    half.sessionCode = ReceiveInteger(served);
    half.outcome = handler.Serve(context);
  } catch (const Error& error) {
    half.outcome = std::string("error: ") + error.what();
  }
  served.Stop();
  std::uint8_t chunk[4096];
  try {
    for (;;) {
      const std::size_t got = console.ReadSome(chunk);
      half.written.insert(half.written.end(), chunk, chunk + got);
    }
  } catch (const Error& error) {
    EXPECT_EQ(error.Kind(), ErrorKind::kConnectionClosed) << error.what();
  }
  served.Close();
  console.Close();
  return half;
}

}  // namespace qrv::test
