// Loading and saving an address book of 10,000 entries in 100 groups (hosts in 127.0.0.0/8),
// as the console does at start and on every change. Goal: each under 150 ms. The save
// includes reading the file back for entries another program may have added, as every save
// of the address book does.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>

#include "core/addressbook/connection_manager.h"
#include "core/addressbook/group.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

constexpr int kGroups = 100;
constexpr int kEntries = 10000;
constexpr double kGoalMilliseconds = 150;

// A folder of the benchmark's own under the system's temporary folder, removed at the end.
using ScratchFolder = qrv::testing::TempFolder;

ScratchFolder& Scratch() {
  static ScratchFolder folder;
  return folder;
}

fs::path BookPath() {
  return Scratch().Path() / "connections_3.4.xml";
}

// Fills a manager the way a large site's address book looks: every entry in a group, a
// quarter with a saved password, some with logon lists and blank-screen texts.
void Populate(qrv::TQRVConnectionManager& manager) {
  std::vector<std::string> groupIds;
  for (int g = 0; g < kGroups; ++g) {
    auto group = qrv::TQRVGroup::Create();
    group->FCaption = "Site " + std::to_string(g + 1);
    groupIds.push_back(group->FGroupId);
    manager.AddGroup(group);
  }
  for (int i = 0; i < kEntries; ++i) {
    auto record = manager.NewConnection();
    const int host = i + 1;
    record->Edit([&](qrv::ConnectionSettings& settings) {
      settings.Caption = "Workstation " + std::to_string(host);
      settings.PeerHost = "127." + std::to_string((host >> 16) & 255) + "." +
                          std::to_string((host >> 8) & 255) + "." + std::to_string(host & 255);
      settings.FPort = 5650;
      settings.FParentGroupId = groupIds[static_cast<std::size_t>(i % kGroups)];
    });
    record->SetMAC("00155D0A" + std::to_string(1000 + i % 9000));
    if (i % 4 == 0) {
      record->Edit([&](qrv::ConnectionSettings& settings) { settings.SavePassword = true; });
      record->SetPassword("password " + std::to_string(i));
    }
    if (i % 10 == 0) {
      record->Edit([&](qrv::ConnectionSettings& settings) {
        settings.FLoginList = "administrator,operator";
        settings.FBlankScreenList = {"Maintenance in progress", "Please wait"};
      });
    }
    manager.AddConnection(record);
  }
}

void BM_SaveAddressBook(benchmark::State& state) {
  std::error_code ignored;
  fs::remove(BookPath(), ignored);
  qrv::TQRVConnectionManager manager(BookPath());
  Populate(manager);
  for (auto _ : state) {
    const qrv::AddressBookResult saved = manager.SaveConnections();
    if (!saved) state.SkipWithError(saved.description.c_str());
  }
  state.counters["bytes"] = static_cast<double>(fs::file_size(BookPath(), ignored));
}

void BM_LoadAddressBook(benchmark::State& state) {
  {
    // A fresh file: a manager that never loaded the file would keep the entries of an
    // existing one as another program's additions.
    std::error_code ignored;
    fs::remove(BookPath(), ignored);
    qrv::TQRVConnectionManager writer(BookPath());
    Populate(writer);
    if (!writer.SaveConnections()) state.SkipWithError("the address book could not be written");
  }
  for (auto _ : state) {
    qrv::TQRVConnectionManager manager(BookPath());
    const qrv::AddressBookResult loaded = manager.LoadConnections();
    if (!loaded || loaded.connectionCount != kEntries) {
      state.SkipWithError("the address book did not load whole");
    }
  }
}

// Keeps the mean time of each benchmark to compare it with the goal after the run.
class GoalReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Iteration && run.iterations > 0) {
        milliseconds_[run.benchmark_name()] = run.GetAdjustedRealTime();
      }
    }
  }
  void PrintGoal() const {
    std::printf("\n%-28s %10s %10s\n", "10,000 entries, 100 groups", "ms", "goal");
    for (const auto& [name, ms] : milliseconds_) {
      std::printf("%-28s %10.1f %7.0f ms %s\n", name.c_str(), ms, kGoalMilliseconds,
                  ms < kGoalMilliseconds ? "met" : "MISSED");
    }
  }

 private:
  std::map<std::string, double> milliseconds_;
};

}  // namespace

BENCHMARK(BM_SaveAddressBook)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_LoadAddressBook)->Unit(benchmark::kMillisecond)->MinTime(2.0);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  GoalReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintGoal();
  benchmark::Shutdown();
  return 0;
}
