// The main window with an address book of 10,000 entries (hosts in 127.0.0.0/8): start-up
// from nothing to the shown window, and switching between groups. Goals: start-up under
// 500 ms, a group switch under 50 ms. Runs offscreen; no entry logs on.
//
// The shown group at start is the top level with 5,000 entries; ten groups hold 500 each.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTest>
#include <filesystem>
#include <memory>
#include <string>

#include "core/addressbook/connection_manager.h"
#include "core/addressbook/group.h"
#include "core/lang/language.h"
#include "gui/app/console_core.h"
#include "gui/app/main_window.h"
#include "gui/lang/gui_language.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

constexpr int kEntries = 10000;
constexpr int kGroups = 10;
constexpr int kTopLevelEntries = 5000;

// A folder of the benchmark's own under the system's temporary folder, removed at the end.
using ScratchFolder = qrv::testing::TempFolder;

// The data folder with the address book, written once.
const ScratchFolder& DataFolder(std::vector<std::string>* groupIds = nullptr) {
  static ScratchFolder folder;
  static std::vector<std::string> ids;
  static bool written = false;
  if (!written) {
    written = true;
    qrv::TQRVConnectionManager book(folder.Path() / "connections_3.4.xml");
    for (int g = 0; g < kGroups; ++g) {
      auto group = qrv::TQRVGroup::Create();
      group->FCaption = "Site " + std::to_string(g + 1);
      ids.push_back(group->FGroupId);
      book.AddGroup(group);
    }
    for (int i = 0; i < kEntries; ++i) {
      auto record = book.NewConnection();
      record->Edit([&](qrv::ConnectionSettings& settings) {
        settings.Caption = "PC-" + std::to_string(i + 1);
        settings.PeerHost = "127." + std::to_string(i / 65536 % 256) + "." +
                            std::to_string(i / 256 % 256) + "." + std::to_string(i % 256);
        settings.FPort = 5650;
        if (i >= kTopLevelEntries)
          settings.FParentGroupId = ids[static_cast<std::size_t>(i % kGroups)];
      });
      book.AddConnection(record);
    }
    (void)book.SaveConnections();
  }
  if (groupIds != nullptr) *groupIds = ids;
  return folder;
}

const fs::path kProgramFolder = QUORVANE_SOURCE_DIR;

struct OpenConsole {
  explicit OpenConsole(const fs::path& data) {
    qrv::gui::ConsoleSetup setup;
    setup.dataFolder = data;
    setup.ping = [](const std::string&) { return false; };
    core = std::make_unique<qrv::gui::ConsoleCore>(std::move(setup));
    language = std::make_unique<qrv::Language>(kProgramFolder);
    (void)language->Start("English", 0);
    guiLanguage = std::make_unique<qrv::gui::GuiLanguage>(*language);
    window = std::make_unique<qrv::gui::TfmMain>(*guiLanguage, *core);
    window->resize(1100, 720);
    (void)window->Start();
    window->show();
    (void)QTest::qWaitForWindowExposed(window.get());
    QCoreApplication::processEvents();
  }
  std::unique_ptr<qrv::gui::ConsoleCore> core;
  std::unique_ptr<qrv::Language> language;
  std::unique_ptr<qrv::gui::GuiLanguage> guiLanguage;
  std::unique_ptr<qrv::gui::TfmMain> window;
};

void BM_StartUpToShownWindow(benchmark::State& state) {
  const fs::path data = DataFolder().Path();
  for (auto _ : state) {
    auto console = std::make_unique<OpenConsole>(data);
    benchmark::DoNotOptimize(console->window->ListedEntries().size());
    state.PauseTiming();
    console.reset();
    state.ResumeTiming();
  }
  state.counters["goal_ms"] = 500;
}
BENCHMARK(BM_StartUpToShownWindow)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_GroupSwitch(benchmark::State& state) {
  std::vector<std::string> groups;
  const fs::path data = DataFolder(&groups).Path();
  OpenConsole console(data);
  const auto style = static_cast<qrv::gui::ListStyle>(state.range(0));
  console.window->SetListStyle(style);
  QCoreApplication::processEvents();
  std::size_t next = 0;
  for (auto _ : state) {
    // Into a group of 500 and back to the top level of 5,000, painted each time.
    console.window->ChangeCurrentGroup(groups[next++ % groups.size()]);
    console.window->repaint();
    console.window->ChangeCurrentGroup({});
    console.window->repaint();
  }
  state.SetLabel("two switches per iteration");
  state.counters["goal_ms_per_switch"] = 50;
}
BENCHMARK(BM_GroupSwitch)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
