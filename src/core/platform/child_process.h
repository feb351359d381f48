// Starting another program with its standard output readable line by line: the tests start
// the server peer this way and wait for its ready line instead of sleeping.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/base/timeout.h"

namespace qrv::platform {

class ChildProcess {
 public:
  ChildProcess();
  ~ChildProcess();  // terminates the program if it still runs
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Changes of the program's environment against ours: a variable set to a value, or removed
  // (no value).
  using EnvironmentChanges = std::vector<std::pair<std::string, std::optional<std::string>>>;

  // Starts program (a path) with the arguments and our environment with the changes; its
  // standard output comes to this object, its standard error goes where ours goes. Throws
  // Error(kFileError) when it cannot start.
  void Start(const std::string& program, const std::vector<std::string>& arguments,
             const EnvironmentChanges& environment = {});

  // The next line of the program's standard output without its line end, or nothing when the
  // program closed its output or the timeout passed.
  std::optional<std::string> ReadLine(Timeout timeout);

  // Asks the program to end (SIGTERM) and waits for it; returns its exit code, or 128 + the
  // signal number when a signal ended it.
  int Terminate();
  // Sends the program an interrupt request, as Ctrl+C on its terminal would (SIGINT).
  void Interrupt();
  // Waits for the program to end by itself; returns the exit code as Terminate does.
  int Wait();
  bool IsRunning() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace qrv::platform
