// The logon's options.
#include "core/session/logon_environment.h"

namespace qrv {

void ReadLogonOptions(const OptionsStore& options, LogonEnvironment& environment) {
  environment.refuseWeakEncryption = options.ReadBool(kOptRefuseWeakEncryption);
}

}  // namespace qrv
