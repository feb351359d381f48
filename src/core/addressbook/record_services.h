// What a record's own operations need from the session layer: a record can start its logon
// and wake its computer, but the code that does so sits above the address book. The
// connection manager gives each record the services the program built.
#pragma once

#include <string_view>

namespace qrv {

class TQRVConnection;

class IRecordServices {
 public:
  virtual ~IRecordServices() = default;
  virtual bool TryLogin(TQRVConnection& record, bool needLogon, int nextAction, bool allowInteract,
                        std::string_view password, bool async, bool useCustomPassword) = 0;
  virtual bool SendWakeOnLan(TQRVConnection& record) = 0;
};

}  // namespace qrv
