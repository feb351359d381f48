// The server peer's journal of requested actions.
#include "server/backend/journal.h"

#include <fstream>

namespace qrv::server {

// Backslash gets its own escape so a literal backslash-t in a field cannot be read back as a tab.
// For example, a field of a, tab, b becomes the four characters a, \, t, b, and a record never
// spans two lines.
std::string EscapeJournalField(const std::string& field) {
  std::string escaped;
  for (const char c : field) {
    switch (c) {
      case '\t':
        escaped += "\\t";
        break;
      case '\n':
        escaped += "\\n";
        break;
      case '\r':
        escaped += "\\r";
        break;
      case '\\':
        escaped += "\\\\";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

// The line is built before the lock is taken. It is kept in lines_ even when there is no path. The
// file is opened for appending while the lock is held, so lines from concurrent threads never
// interleave.
void Journal::Record(const std::vector<std::string>& fields) {
  std::string line;
  for (const std::string& field : fields) {
    if (!line.empty()) line += '\t';
    line += EscapeJournalField(field);
  }
  std::scoped_lock lock(mutex_);
  lines_.push_back(line);
  if (path_.empty()) return;
  std::ofstream file(path_, std::ios::app | std::ios::binary);
  file << line << '\n';
}

// Returns a copy taken under the lock, so a caller can read it while other threads keep recording.
std::vector<std::string> Journal::Lines() const {
  std::scoped_lock lock(mutex_);
  return lines_;
}

}  // namespace qrv::server
