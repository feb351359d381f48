// The console window's output path, on Qt's offscreen platform:
//   - lines per second into the console's text box (inserted in the window's chunks), as a
//     ratio to QPlainTextEdit::appendPlainText of the same lines with the same block limit, in
//     the same run (goal: at least 0.7);
//   - a 100 MiB synthetic burst into an open window against the server peer in process: MiB/s,
//     the longest gap between the ticks of a 10 ms timer (budget 50 ms), and the peak memory
//     when 10 and when 100 MiB have arrived (it should stay flat);
//   - how long closing the window takes while the burst still runs.
//
//   build/bench/telnet_console_bench [--lines N] [--burst-mib N]
#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "core/addressbook/connection_lookup.h"
#include "core/lang/language.h"
#include "core/platform/ansi_code_page.h"
#include "core/session/session_codes.h"
#include "gui/app/feature_windows.h"
#include "gui/app/qt_main_thread.h"
#include "gui/lang/gui_language.h"
#include "gui/tools/telnet_text_box.h"
#include "gui/tools/telnet_window.h"
#include "server/backend/server_backend.h"
#include "server/peer_server.h"
#include "server/telnet/synthetic_shell.h"
#include "server/telnet/telnet_handler.h"

namespace {

using namespace qrv;

constexpr const char* kConnectionId = "{BE7C0000-0000-4000-8000-0000000000F9}";
constexpr int kPatienceMs = 600000;

// The peak resident size of this process so far, in MiB.
double PeakMib() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  }
  return 0;
}

QString Line(std::uint64_t index) {
  const std::u16string line = server::SyntheticBurstLine(index);
  return QString::fromUtf16(line.data(), static_cast<qsizetype>(line.size() - 2));
}

void LinesIntoTheBox(int lines) {
  QString text;
  for (int i = 0; i < lines; ++i)
    text += Line(static_cast<std::uint64_t>(i)) + QLatin1Char('\n');

  gui::TelnetTextBox box;
  box.resize(800, 600);
  box.show();
  QElapsedTimer timer;
  timer.start();
  for (qsizetype at = 0; at < text.size(); at += 16 * 1024)
    box.InsertOutput(text.mid(at, 16 * 1024));
  QCoreApplication::processEvents();
  const double consoleSeconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;

  QPlainTextEdit reference;
  reference.setMaximumBlockCount(gui::TelnetTextBox::kScrollbackLines);
  reference.resize(800, 600);
  reference.show();
  timer.restart();
  for (int i = 0; i < lines; ++i)
    reference.appendPlainText(Line(static_cast<std::uint64_t>(i)));
  QCoreApplication::processEvents();
  const double referenceSeconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;

  const double console = lines / consoleSeconds;
  const double limit = lines / referenceSeconds;
  std::printf(
      "lines into the console box: %.0f lines/s; appendPlainText: %.0f lines/s; "
      "ratio %.2f (goal >= 0.7)\n",
      console, limit, console / limit);
}

// The number of the last burst line in the box, or -1.
long long LastBurstLine(gui::TelnetTextBox& box) {
  for (QTextBlock block = box.document()->lastBlock(); block.isValid(); block = block.previous()) {
    const QString text = block.text();
    if (text.startsWith(QStringLiteral("burst line "))) return text.mid(11, 10).toLongLong();
    if (block.blockNumber() < box.document()->blockCount() - 3) break;
  }
  return -1;
}

void BurstIntoAWindow(int mebibytes) {
  Language language(QUORVANE_SOURCE_DIR);
  if (!language.Start("English", 0)) std::fprintf(stderr, "no language file\n");
  gui::GuiLanguage guiLanguage(language);
  gui::QtMainThread loop;
  NoConnections lookup;
  platform::AnsiCodePage codePage;
  gui::FeatureWindows windows;
  gui::FeatureContext context{loop, RouteEnvironment{lookup, codePage}, guiLanguage, windows};
  const SessionKeyHandle key = SessionKey::Generate(SessionCipher::kAes256);
  server::ServerOptions options;
  options.listenAddress = "127.0.0.1";
  options.listenPort = 0;
  server::PeerServer peer(options, server::MakeBackend(options));
  peer.Register(static_cast<std::int32_t>(SessionCode::kTelnet),
                std::make_unique<server::TelnetHandler>());
  peer.Logons().Bind(kConnectionId, key);
  peer.Start();
  const auto connection = TQRVConnection::Create(nullptr);
  connection->Edit([&](ConnectionSettings& settings) {
    settings.Caption = "bench";
    settings.PeerHost = "127.0.0.1";
    settings.FPort = peer.Port();
  });
  connection->FConnectionID = kConnectionId;
  connection->SetSecretKey(key);

  QPointer<gui::TfmTelnet> window = gui::TfmTelnet::Open(connection, context);
  gui::TelnetTextBox* box = window->TextBox();
  if (!QTest::qWaitFor([&] { return box->toPlainText().endsWith(QStringLiteral("C:\\>")); },
                       kPatienceMs)) {
    std::fprintf(stderr, "no prompt\n");
    return;
  }
  box->setFocus();
  QTest::keyClicks(box, QStringLiteral("burst %1").arg(mebibytes));

  QElapsedTimer sinceTick;
  qint64 longestGap = 0;
  QTimer ticks;
  ticks.setInterval(10);
  QObject::connect(&ticks, &QTimer::timeout,
                   [&] { longestGap = std::max(longestGap, sinceTick.restart()); });
  const long long lines = static_cast<long long>(mebibytes) * 1024 * 1024 / 64;
  const long long tenMib = 10LL * 1024 * 1024 / 64;
  double peakAtTen = 0;
  QElapsedTimer elapsed;
  QTest::keyClick(box, Qt::Key_Return);
  elapsed.start();
  sinceTick.start();
  ticks.start();
  const bool done = QTest::qWaitFor(
      [&] {
        const long long last = LastBurstLine(*box);
        if (peakAtTen == 0 && last >= tenMib) peakAtTen = PeakMib();
        return last == lines - 1 && box->toPlainText().endsWith(QStringLiteral("C:\\>"));
      },
      kPatienceMs);
  const double seconds = static_cast<double>(elapsed.nsecsElapsed()) / 1e9;
  ticks.stop();
  if (!done) std::fprintf(stderr, "the burst did not arrive whole\n");
  std::printf(
      "burst of %d MiB into an open window: %.1f MiB/s; longest gap of a 10 ms timer "
      "%lld ms (budget 50 ms); peak memory %.0f MiB at 10 MiB, %.0f MiB at %d MiB\n",
      mebibytes, mebibytes / seconds, static_cast<long long>(longestGap), peakAtTen, PeakMib(),
      mebibytes);

  // Closing while output still streams: the session is shut down, the server not waited for.
  QTest::keyClicks(box, QStringLiteral("burst %1").arg(mebibytes));
  QTest::keyClick(box, Qt::Key_Return);
  QTest::qWait(300);
  QElapsedTimer closing;
  closing.start();
  window->close();
  if (!QTest::qWaitFor([&] { return window.isNull(); }, kPatienceMs))
    std::fprintf(stderr, "the window did not close\n");
  std::printf("closing the window during a burst: %.1f ms\n",
              static_cast<double>(closing.nsecsElapsed()) / 1e6);
  loop.ShutDown();
}

}  // namespace

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  int lines = 200000;
  int burst = 100;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--lines") == 0) lines = std::atoi(argv[i + 1]);
    if (std::strcmp(argv[i], "--burst-mib") == 0) burst = std::atoi(argv[i + 1]);
  }
  LinesIntoTheBox(lines);
  BurstIntoAWindow(burst);
  return 0;
}
