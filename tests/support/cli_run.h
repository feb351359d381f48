// Runs quorvane-cli as a program, as a shell script would, and keeps what it printed.
#pragma once

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "core/platform/child_process.h"

namespace qrv::test {

struct CliRun {
  int exitCode = -1;
  std::vector<std::string> lines;  // standard output

  bool Has(const std::string& line) const {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }
  std::string All() const {
    std::string all;
    for (const auto& line : lines)
      all += line + "\n";
    return all;
  }
};

// Starts the program with the arguments (and changes of its environment) and reads its output
// to the end.
inline CliRun RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                         const platform::ChildProcess::EnvironmentChanges& environment = {}) {
  platform::ChildProcess process;
  process.Start(program, arguments, environment);
  CliRun run;
  while (const auto line = process.ReadLine(std::chrono::seconds(60)))
    run.lines.push_back(*line);
  run.exitCode = process.Wait();
  return run;
}

}  // namespace qrv::test
