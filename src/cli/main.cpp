// quorvane-cli: the console's core driven from a shell, for scripting and for tests.
#include <cstdio>
#include <string_view>

namespace {

constexpr std::string_view kUsage =
    "Usage: quorvane-cli [OPTIONS] COMMAND [ARGS...]\n"
    "\n"
    "Administers remote computers running the Quorvane server from a shell.\n"
    "\n"
    "Options:\n"
    "  --data-dir DIR     folder of the address book and options\n"
    "                     (default: $QUORVANE_DATA_DIR, else the per-user data folder)\n"
    "  -h, --help         show this help and exit\n"
    "  --version          show the version and exit\n"
    "\n"
    "Commands arrive with the features that provide them.\n";

}  // namespace

int main(int argc, char* argv[]) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "-h" || arg == "--help") {
      std::fwrite(kUsage.data(), 1, kUsage.size(), stdout);
      return 0;
    }
    if (arg == "--version") {
      std::puts("quorvane-cli 0.1.0");
      return 0;
    }
    std::fprintf(stderr, "quorvane-cli: unknown argument '%s' (see --help)\n", argv[i]);
    return 2;
  }
  std::fwrite(kUsage.data(), 1, kUsage.size(), stderr);
  return 2;
}
