// Test helper: runs the command-line client in process on a data folder of the test's own.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "support/temp_folder.h"

namespace qrv::testing {

struct CliResult {
  cli::ExitStatus status;
  std::string out;
  std::string err;
};

class CliRunner {
 public:
  std::filesystem::path DataFolder() const { return temp_.Path() / "data"; }
  std::filesystem::path BookPath() const { return DataFolder() / "connections_3.4.xml"; }
  const TempFolder& Temp() const { return temp_; }

  // Runs "quorvane-cli --data-dir DATA [--json] ARGS..." with the given standard input.
  CliResult Run(std::vector<std::string> arguments, bool json = false,
                const std::string& input = {}) const {
    std::vector<std::string> all = {"--data-dir", DataFolder().string()};
    if (json) all.push_back("--json");
    all.insert(all.end(), arguments.begin(), arguments.end());
    return RunRaw(all, input);
  }

  // Runs the exact command line.
  static CliResult RunRaw(const std::vector<std::string>& arguments,
                          const std::string& input = {}) {
    std::istringstream in(input);
    std::ostringstream out;
    std::ostringstream err;
    const cli::ExitStatus status = cli::RunCli(arguments, in, out, err);
    return {status, out.str(), err.str()};
  }

 private:
  TempFolder temp_;
};

}  // namespace qrv::testing
