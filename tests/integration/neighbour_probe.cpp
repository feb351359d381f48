// Run inside a test's network namespace: pings an address (which fills the namespace's
// neighbour table) and prints the MAC address the console then looks up for it.
#include <cstdio>

#include "core/session/reachability.h"

int main(int argc, char* argv[]) {
  if (argc != 2) {
    std::fputs("usage: neighbour_probe IPV4\n", stderr);
    return 2;
  }
  const bool answered = qrv::PingHost(argv[1]);
  std::printf("%s %s\n", answered ? "pinged" : "silent", qrv::LookupMac(argv[1]).c_str());
  return 0;
}
