// The server peer's remote-screen session (session code 1) on the synthetic desktop, in the
// generation its --version calls for: from 4100 the full-duplex exchange, before that the
// legacy one in which the server polls.
#pragma once

#include <memory>
#include <mutex>

#include "server/screen/screen_sessions.h"
#include "server/session_context.h"

namespace qrv::server {

struct SharedDesktop;
class DragDropBoard;

class ScreenHandler final : public ISessionHandler {
 public:
  // `sessions` (optional) receives a record of every session served; `board` (optional)
  // learns which logons show the screen and when the left button is released there.
  explicit ScreenHandler(std::shared_ptr<ScreenSessions> sessions = nullptr,
                         std::shared_ptr<DragDropBoard> board = nullptr);
  ~ScreenHandler() override;
  std::string Serve(SessionContext& context) override;

 private:
  std::shared_ptr<ScreenSessions> sessions_;
  std::shared_ptr<DragDropBoard> board_;
  std::mutex desktopMutex_;
  // Made by the first session when the backend shows no desktop of its own.
  std::shared_ptr<SharedDesktop> desktop_;
};

}  // namespace qrv::server
