// quorvane-server: a server peer that speaks the console's wire protocol, for tests,
// the demo and benchmarks.
#include <cstdio>
#include <string_view>

namespace {

constexpr std::string_view kUsage =
    "Usage: quorvane-server [OPTIONS]\n"
    "\n"
    "Serves the Quorvane console's sessions from this computer.\n"
    "\n"
    "Options:\n"
    "  -h, --help         show this help and exit\n"
    "  --version          show the version and exit\n"
    "\n"
    "Listening and the sessions arrive with the server peer.\n";

}  // namespace

int main(int argc, char* argv[]) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "-h" || arg == "--help") {
      std::fwrite(kUsage.data(), 1, kUsage.size(), stdout);
      return 0;
    }
    if (arg == "--version") {
      std::puts("quorvane-server 0.1.0");
      return 0;
    }
    std::fprintf(stderr, "quorvane-server: unknown argument '%s' (see --help)\n", argv[i]);
    return 2;
  }
  std::fwrite(kUsage.data(), 1, kUsage.size(), stderr);
  return 2;
}
