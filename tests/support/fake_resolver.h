// A host-name resolver that knows only the names a test gives it, so no test ever looks a
// name up outside the machine.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "core/platform/tcp_socket.h"

namespace qrv::test {

class FakeResolver final : public platform::IHostResolver {
 public:
  std::vector<std::string> Resolve(const std::string& host) const override {
    ++calls;
    const auto found = hosts.find(host);
    return found == hosts.end() ? std::vector<std::string>{} : found->second;
  }

  std::string ReverseResolve(const std::string& address) const override {
    const auto found = names.find(address);
    return found == names.end() ? std::string() : found->second;
  }

  std::map<std::string, std::vector<std::string>> hosts;
  std::map<std::string, std::string> names;  // reverse look-ups
  mutable int calls = 0;
};

}  // namespace qrv::test
