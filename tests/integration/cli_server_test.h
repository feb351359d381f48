// The fixture of the tests that run quorvane-cli as a script would against a quorvane-server
// process serving a temporary folder: the folders, the password file, the server and the
// client's command line.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/cli_run.h"
#include "support/server_process.h"
#include "support/temp_folder.h"

namespace qrv::test {

class CliServerTest : public ::testing::Test {
 protected:
  using Path = std::filesystem::path;

  // (Re)starts the server on Root() with the password, the extra arguments and the faults.
  void StartServerWith(const std::vector<std::string>& extra,
                       const std::vector<std::string>& faults = {}) {
    std::vector<std::string> arguments = {"--password", "secret", "--root", Root().string()};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    for (const std::string& fault : faults)
      arguments.insert(arguments.end(), {"--fault", fault});
    server_.reset();
    server_.emplace(arguments);
  }

  CliRun Cli(std::vector<std::string> arguments, bool withPassword = true) const {
    arguments.insert(arguments.begin(), {"--data-dir", Data().string()});
    if (withPassword) arguments.insert(arguments.end(), {"--password-file", PasswordFile()});
    return RunProgram(QUORVANE_CLI_PATH, arguments);
  }
  std::string PasswordFile() const { return passwordFile_.string(); }
  std::string Server() const { return server_->Host() + ":" + std::to_string(server_->Port()); }
  Path Root() const { return temp_.Path() / "root"; }
  Path Local() const { return temp_.Path() / "local"; }
  Path Data() const { return temp_.Path() / "data"; }

  // An upload ends without an answer for its last file, so the server may still be writing
  // that file when the client has exited: wait, within a bound, for the bytes to arrive.
  static std::string UploadedBytes(const Path& path, const std::string& expected) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::string bytes = testing::ReadFileBytes(path);
    while (bytes != expected && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      bytes = testing::ReadFileBytes(path);
    }
    return bytes;
  }

  testing::TempFolder temp_;
  const Path passwordFile_ = temp_.Write("pw", "secret\n");
  std::optional<ServerProcess> server_;
};

}  // namespace qrv::test
