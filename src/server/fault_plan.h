// Faults the server peer can be told to inject, so tests reach every error path of the
// console: at a named point of a session it cuts the connection, stalls, or sends garbage.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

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

// Paths a hostile file server sends in a download besides the real ones, each as a folder
// and as a file, to show that the console refuses them.
enum class HostilePaths {
  kNone,
  kDotDotBackslash,  // the source folder, then "..\..\"
  kDotDotSlash,      // the source folder, then "../../"
  kOtherDrive,       // "D:\"
  kAbsolute,         // the root itself, outside the source folder
  kUnc,              // "\\server\share\"
  kSibling,          // beside the first chosen entry, inside the source folder
};

// How a drag-and-drop session misbehaves.
enum class DnDFault {
  kNone,
  kHostile,  // message 7 offers entries outside the offered ones, and ".." paths
  kEmpty,    // message 7 comes without its list of entries
  kGarbage,  // the answers to 1 and 6 are blocks that decrypt but are no message document
};

class FaultPlan {
 public:
  // Parses "POINT:ACTION[:MILLISECONDS]", e.g. "prologue:stall:20000", the file-transfer
  // faults "transfer:cut:BYTES", "transfer:stall:MS", "transfer:list-flood:COUNT",
  // "transfer:lose-writes:NAME", "transfer:create-after-list:NAME", "transfer:hide:NAME" and
  // "hostile-paths:KIND", the screen faults "screen:cut:FRAMES" and "screen:deaf", and the
  // drag-and-drop faults "dnd:hostile", "dnd:empty" and "dnd:garbage". False when malformed.
  bool Add(const std::string& text);
  std::optional<Fault> At(FaultPoint point) const;

  // Ends a download or upload session once this many bytes of file data have passed (after
  // the chunk that reaches the count), so that a second run can resume.
  std::optional<std::int64_t> CutTransferAfter() const { return cutTransferAfter_; }
  HostilePaths Hostile() const { return hostile_; }
  // A pause before each chunk of a download or upload, so that a test can cancel mid-file.
  std::chrono::milliseconds ChunkStall() const { return chunkStall_; }
  // Empty lines added to every folder listing, to show a console a list that is too long.
  std::optional<std::size_t> ListFlood() const { return listFlood_; }
  // The file names (last path parts) these faults apply to; empty when not asked for.
  // An upload of LoseWrites() answers as stored but keeps nothing.
  const std::string& LoseWrites() const { return loseWrites_; }
  // Once a download's list is sent, a file of this name is made in the first listed folder.
  const std::string& CreateAfterList() const { return createAfterList_; }
  // A download's list leaves entries of this name out, with a line in its error list.
  const std::string& Hide() const { return hide_; }
  // Ends every screen session once this many frames were sent; 0 ends it right after the
  // answer to the session code, before the negotiation.
  std::optional<std::uint64_t> CutScreenAfter() const { return cutScreenAfter_; }
  // Screen sessions stop reading after the negotiation (pictures still go out), so that the
  // console's writes fill the connection and block.
  bool DeafScreen() const { return deafScreen_; }
  DnDFault DragDrop() const { return dnd_; }

 private:
  bool AddFileTransferFault(const std::vector<std::string>& parts);
  bool AddScreenFault(const std::vector<std::string>& parts);

  std::map<FaultPoint, Fault> faults_;
  std::optional<std::int64_t> cutTransferAfter_;
  HostilePaths hostile_ = HostilePaths::kNone;
  std::chrono::milliseconds chunkStall_{0};
  std::optional<std::size_t> listFlood_;
  std::string loseWrites_;
  std::string createAfterList_;
  std::string hide_;
  std::optional<std::uint64_t> cutScreenAfter_;
  bool deafScreen_ = false;
  DnDFault dnd_ = DnDFault::kNone;
};

}  // namespace qrv::server
