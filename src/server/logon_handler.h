// The server side of the logon session (session code 3): the proof check of a console that
// logged on before, the versions, the security level, the RSA key exchange and the logon
// method the server is set to: the password, or a Windows account (NTLM). A logon it accepts binds
// the new session key to the connection ID the console named, so that every later session naming
// that ID is served with that key.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/wire/key_blobs.h"
#include "server/session_context.h"

namespace qrv::server {

class LogonHandler final : public ISessionHandler {
 public:
  // keys: the server's key-exchange key pair, made once per server start.
  explicit LogonHandler(RsaKeyPair keys);

  std::string Serve(SessionContext& context) override;

 private:
  // After the status: the level, the key exchange and the logon method; the outcome for the
  // log.
  std::string LogOn(SessionContext& context, const std::string& connectionId);

  RsaKeyPair keys_;
  std::vector<std::uint8_t> publicKeyBlob_;
};

}  // namespace qrv::server
