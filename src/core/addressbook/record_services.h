// What a record's own operations need from the session layer: a record can start its logon
// and wake its computer, but the code that does so sits above the address book. The
// connection manager gives each record the services the program built.
#pragma once

#include "core/addressbook/logon_request.h"

namespace qrv {

class TQRVConnection;

class IRecordServices {
 public:
  virtual ~IRecordServices() = default;
  virtual bool TryLogin(TQRVConnection& record, const LogonRequest& request) = 0;
  virtual bool SendWakeOnLan(TQRVConnection& record) = 0;
};

}  // namespace qrv
