// quorvane-cli: the console's core driven from a shell, for scripting and for tests.
#include <iostream>
#include <string>
#include <vector>

#include "cli/cli.h"

int main(int argc, char* argv[]) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  return static_cast<int>(qrv::cli::RunCli(arguments, std::cin, std::cout, std::cerr));
}
