// The registered modes and their availability.
#include "gui/app/mode_registry.h"

namespace qrv::gui {

void ModeRegistry::Register(Mode mode, Starter start) {
  starts_[mode] = std::move(start);
  if (onChanged) onChanged();
}

bool ModeRegistry::IsModeAvailable(Mode mode, const TQRVConnection* /*entry*/) const {
  // Every registered mode works on every entry so far; the entry is asked about here once a
  // mode depends on it.
  return starts_.contains(mode);
}

bool ModeRegistry::Start(Mode mode, const ConnectionPtr& entry) const {
  const auto found = starts_.find(mode);
  if (found == starts_.end() || !entry || !found->second) return false;
  found->second(entry);
  return true;
}

}  // namespace qrv::gui
