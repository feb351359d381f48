// The screen session's opening: the connection ID and the server's first answer.
#include "server/screen/screen_handler.h"

#include "core/screen/render_params.h"
#include "core/wire/wire_units.h"
#include "server/dnd/dnd_board.h"
#include "server/screen/screen_session.h"

namespace qrv::server {

ScreenHandler::ScreenHandler(std::shared_ptr<ScreenSessions> sessions,
                             std::shared_ptr<DragDropBoard> board)
    : sessions_(std::move(sessions)), board_(std::move(board)) {}

ScreenHandler::~ScreenHandler() = default;

std::string ScreenHandler::Serve(SessionContext& context) {
  // The connection ID is the first thing the console sends, and it is looked up among the accepted
  // logons.
  const std::string connectionId = ReceiveLine(context.stream);
  const std::shared_ptr<ScreenSessionRecord> record =
      sessions_ ? sessions_->Begin() : std::make_shared<ScreenSessionRecord>();
  const bool legacy = context.options.serverVersion < kFirstFullDuplexServer;
  record->Update([&](ScreenSessionState& s) { s.legacy = legacy; });
  const SessionKeyHandle key = context.logons.Find(connectionId);
  std::int32_t answer = context.options.screenAnswer;
  // A configured nonzero answer is sent even to a logged-on console. An answer of 1 is reported as
  // busy, and any other nonzero answer as not authorised.
  if (answer == 0 && !key) answer = 2;  // not logged on: not authorised
  record->Update([&](ScreenSessionState& s) { s.answer = answer; });
  SendInteger(context.stream, answer);
  if (answer != 0) {
    record->Update([](ScreenSessionState& s) { s.closed = true; });
    return answer == 1 ? "screen: answered busy" : "screen: answered not authorised";
  }
  // A cut count of 0 ends the session right after the answer.
  if (context.options.faults.CutScreenAfter() == 0u) {
    record->Update([](ScreenSessionState& s) { s.closed = true; });
    return "screen: fault injected before the negotiation";
  }
  std::shared_ptr<SharedDesktop> desktop = context.backend.ScreenDesktop();
  if (!desktop) {
    std::scoped_lock lock(desktopMutex_);
    // With no backend desktop, one desktop is made on first use and shared by every later screen
    // session of this handler, sized from the options of the first session.
    if (!desktop_) {
      desktop_ = std::make_shared<SharedDesktop>(context.options.screenWidth,
                                                 context.options.screenHeight);
    }
    desktop = desktop_;
  }
  ScreenSession session(context, key, *record, *desktop, sessions_ != nullptr);
  if (board_) {
    board_->ScreenOpened(connectionId);
    // connectionId is captured by reference; this is valid because the session and its callback
    // end before Serve returns.
    session.SetOnLeftRelease([this, &connectionId] { board_->LeftButtonReleased(connectionId); });
  }
  std::string outcome;
  try {
    if (legacy) {
      session.ServeLegacy();
    } else {
      session.ServeCurrent();
    }
    outcome = "screen: ended by the console";
  } catch (const std::exception& error) {
    outcome = std::string("screen: ") + error.what();
  }
  // The board and the record are closed after every caught outcome, whether the console ended the
  // session or an exception did.
  if (board_) board_->ScreenClosed(connectionId);
  record->Update([](ScreenSessionState& s) { s.closed = true; });
  return outcome;
}

}  // namespace qrv::server
