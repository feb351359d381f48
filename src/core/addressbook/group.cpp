// Group records of the address book.
#include "core/addressbook/group.h"

#include "core/addressbook/uid.h"

namespace qrv {

std::shared_ptr<TQRVGroup> TQRVGroup::Create() {
  return std::make_shared<TQRVGroup>();
}

TQRVGroup::TQRVGroup() : FGroupId(GenerateUID()) {}

}  // namespace qrv
