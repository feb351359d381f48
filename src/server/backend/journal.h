// The record of what the server peer was asked to do (run a program, shut down, show a
// message ...), one line per action, appended to a file the options name, so that tests and
// the demo can see that a request arrived. Tabs separate the fields; tabs, line ends and
// backslashes inside a field are written as \t, \n, \r and \\.
#pragma once

#include <mutex>
#include <string>
#include <vector>

namespace qrv::server {

class Journal {
 public:
  explicit Journal(std::string path = {}) : path_(std::move(path)) {}

  // Appends one line; does nothing without a file. Any thread.
  void Record(const std::vector<std::string>& fields);
  // The lines recorded by this object so far (for in-process tests).
  std::vector<std::string> Lines() const;

 private:
  std::string path_;
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
};

// One field as the journal writes it.
std::string EscapeJournalField(const std::string& field);

}  // namespace qrv::server
