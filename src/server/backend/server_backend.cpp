// Choosing the backend by name.
#include "backend/server_backend.h"

#include "backend/synthetic_backend.h"

namespace qrv::server {

std::unique_ptr<IServerBackend> MakeBackend(const std::string& name) {
  if (name == "synthetic") return std::make_unique<SyntheticBackend>();
  return nullptr;
}

}  // namespace qrv::server
