// The server peer's drag-and-drop session (session code 13): it paces the channel's rounds,
// answers a drag that entered the remote screen with "ready" and, once the left button is
// released in that logon's screen session, asks for the upload into a folder of its --root;
// a drag out of the remote screen is answered with the entries of --dnd-offer.
#pragma once

#include <memory>

#include "server/dnd/dnd_board.h"
#include "server/session_context.h"

namespace qrv::server {

// The folder of the --root that drops go to.
inline constexpr const char* kDnDDropFolderName = "Dropped";

class DragDropHandler final : public ISessionHandler {
 public:
  explicit DragDropHandler(std::shared_ptr<DragDropBoard> board);
  std::string Serve(SessionContext& context) override;

 private:
  std::shared_ptr<DragDropBoard> board_;
};

}  // namespace qrv::server
