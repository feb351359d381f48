// Faults the server peer can be told to inject, so tests reach every error path of the
// console: at a named point of a session it cuts the connection, stalls, or sends garbage.
#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>

namespace qrv::server {

enum class FaultPoint {
  kAccept,       // right after accepting the connection
  kPrologue,     // after reading the route prologue
  kSessionCode,  // after reading the session code
};

enum class FaultAction {
  kCut,      // close the connection
  kStall,    // say nothing for a while, then close
  kGarbage,  // send bytes no session expects, then close
};

struct Fault {
  FaultAction action = FaultAction::kCut;
  std::chrono::milliseconds stall{0};
};

class FaultPlan {
 public:
  // Parses "POINT:ACTION[:MILLISECONDS]", e.g. "prologue:stall:20000". False when malformed.
  bool Add(const std::string& text);
  std::optional<Fault> At(FaultPoint point) const;

 private:
  std::map<FaultPoint, Fault> faults_;
};

}  // namespace qrv::server
