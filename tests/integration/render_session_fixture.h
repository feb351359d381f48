// Screen sessions end to end on loopback: an in-process server peer serving the synthetic
// desktop and recording what each session saw, a console record holding the same session key
// (installed on both sides, as a logon would), and a surface with its session thread.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "core/addressbook/connection_lookup.h"
#include "core/platform/ansi_code_page.h"
#include "core/screen/render.h"
#include "core/screen/render_thread.h"
#include "core/session/session_codes.h"
#include "core/wire/main_thread.h"
#include "server/backend/server_backend.h"
#include "server/peer_server.h"
#include "server/screen/screen_handler.h"

namespace qrv::test {

class RenderSessionFixture : public ::testing::Test {
 protected:
  static constexpr const char* kConnectionId = "{6F1D2A3B-0000-4000-8000-0000000000A1}";
  static constexpr int kScreenWidth = 320;
  static constexpr int kScreenHeight = 240;
  static constexpr std::chrono::seconds kPatience{30};

  RenderSessionFixture() {
    connection_->Edit([&](ConnectionSettings& settings) { settings.PeerHost = "127.0.0.1"; });
    connection_->FConnectionID = kConnectionId;
    connection_->SetSecretKey(key_);
    connection_->LogedIn = true;
    connection_->Connected = true;
    connection_->FullControl = true;
    connection_->Edit([&](ConnectionSettings& settings) {
      settings.ColorDepth = 6;
    });  // 24 bits: colours arrive exactly
    connection_->Edit([&](ConnectionSettings& settings) {
      settings.CPUUsage = 3;
      settings.FFPS = 25;
      settings.FChacheMode = 1;
    });
    render_ = std::make_unique<TRender>(connection_, 640, 480);
    render_->FOnRenderError = [this](int code) { errors.push_back(code); };
  }

  ~RenderSessionFixture() override {
    thread_.reset();
    server_.reset();
    mainThread_.ShutDown();
  }

  // Starts the server peer reporting this version; `adjust` changes its options first.
  void StartServer(std::int32_t version,
                   const std::function<void(server::ServerOptions&)>& adjust = {}) {
    server::ServerOptions options;
    options.listenAddress = "127.0.0.1";
    options.listenPort = 0;
    options.serverVersion = version;
    options.screenWidth = kScreenWidth;
    options.screenHeight = kScreenHeight;
    if (adjust) adjust(options);
    server_ = std::make_unique<server::PeerServer>(options, server::MakeBackend(options));
    server_->Register(static_cast<std::int32_t>(SessionCode::kRemoteScreen),
                      std::make_unique<server::ScreenHandler>(sessions_));
    server_->Logons().Bind(kConnectionId, key_);
    server_->Start();
    connection_->Edit([&](ConnectionSettings& settings) { settings.FPort = server_->Port(); });
    connection_->FVersion.Set({version, 0, 1});
  }

  void StartSession(std::chrono::milliseconds keepAlive = std::chrono::milliseconds(1000)) {
    RenderThreadEnvironment environment{RouteEnvironment{lookup_, codePage_}, mainThread_};
    environment.keepAlive = keepAlive;
    environment.legacyCloseGrace = std::chrono::milliseconds(300);
    environment.closeGrace = closeGrace;
    thread_ = std::make_unique<TRenderThread>(*render_, environment);
    thread_->FOnConnect = [this] { ++connects; };
    thread_->FOnBlockApplied = [this] { mainThread_.Wake(); };
    thread_->FOnClosed = [this] { closedSeen = true; };
    thread_->Start();
  }

  // Runs the main thread until `done` or the patience runs out.
  bool RunUntil(const std::function<bool()>& done) {
    return mainThread_.RunUntil(done,
                                std::chrono::duration_cast<std::chrono::milliseconds>(kPatience));
  }
  bool WaitForBlocks(std::uint64_t count) {
    return RunUntil([&] { return thread_->BlocksApplied() >= count; });
  }
  // Ends the session as a closing window does, from another thread; false when it did not
  // end within the patience (a safety net only: a session that hangs never gets here).
  bool CloseFromAnotherThread() {
    auto closing = std::async(std::launch::async, [this] {
      thread_->Terminate();
      thread_->Join();
    });
    return closing.wait_for(kPatience) == std::future_status::ready;
  }
  // Ends the session as a closing window does and lets the main thread see it end.
  void CloseSession() {
    thread_->Terminate();
    thread_->Join();
    mainThread_.Drain();
  }
  std::shared_ptr<server::ScreenSessionRecord> Session(std::size_t n = 0) {
    return sessions_->WaitFor(n, kPatience);
  }
  std::uint32_t SurfacePixel(int x, int y) {
    std::scoped_lock lock(render_->FRenderLocker);
    return render_->FbmpMem.Pixel(x, y);
  }

  // How long a closing session of the current generation may take (the window's 5.1 s).
  std::chrono::milliseconds closeGrace{5100};
  std::vector<int> errors;
  int connects = 0;
  bool closedSeen = false;

  SessionKeyHandle key_ = SessionKey::Generate(SessionCipher::kAes256);
  std::shared_ptr<TQRVConnection> connection_ = TQRVConnection::Create(nullptr);
  std::shared_ptr<server::ScreenSessions> sessions_ = std::make_shared<server::ScreenSessions>();
  qrv::NoConnections lookup_;
  platform::AnsiCodePage codePage_;
  QueuedMainThread mainThread_;
  std::unique_ptr<server::PeerServer> server_;
  std::unique_ptr<TRender> render_;
  std::unique_ptr<TRenderThread> thread_;
};

}  // namespace qrv::test
