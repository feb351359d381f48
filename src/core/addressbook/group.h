// TQRVGroup: a folder of the address book; groups form a tree through FParentGroupId.
#pragma once

#include <memory>
#include <string>

namespace qrv {

class TQRVGroup {
 public:
  // A group with a new FGroupId at the top level and no caption.
  static std::shared_ptr<TQRVGroup> Create();

  TQRVGroup();

  std::string FGroupId;        // GUID text; entries and subgroups refer to it
  std::string FParentGroupId;  // FGroupId of the parent; empty = top level
  std::string FCaption;        // display name
};

using GroupPtr = std::shared_ptr<TQRVGroup>;

}  // namespace qrv
