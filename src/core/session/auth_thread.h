// TAuthThread: one logon attempt, or one status check, on a connection record. It opens a
// logon session, learns whether the server is there and already knows this console, and,
// when asked to log on, runs the key exchange and the logon method the server chooses (the
// password, or a Windows account through NTLM), leaving the new session key and the server's
// version record in the record.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

#include "core/addressbook/connection.h"
#include "core/addressbook/logon_request.h"
#include "core/base/error.h"
#include "core/platform/cancellation.h"
#include "core/session/logon_environment.h"
#include "core/wire/byte_stream.h"
#include "core/wire/tcp_stream.h"

namespace qrv {

class TAuthThread {
 public:
  // The request as it is to be carried out: needLogon logs on (or only checks the server's
  // state), password is the one sent (TryLogin has already chosen between the given and the
  // stored one), async is kept for the callers that say so. The environment must outlive
  // the object.
  TAuthThread(ConnectionPtr AConnection, const LogonRequest& request,
              const LogonEnvironment& environment);
  ~TAuthThread();  // wipes the passwords

  TAuthThread(const TAuthThread&) = delete;
  TAuthThread& operator=(const TAuthThread&) = delete;

  // The thread body, on whichever thread runs it: ping (unless the record uses its callback
  // route), open the session, converse, close. Never throws: whatever ends the attempt
  // early is kept in FError and the results gathered so far stand.
  void Run() noexcept;

  // The session itself on an open stream, from the session code to the version records.
  // Run calls it after opening the route; tests call it with an in-memory stream. Throws
  // Error when the stream fails. This overload takes its own snapshot of the record.
  void Converse(IByteStream& stream);

  // Any thread: ends the ping, a name look-up, a blocked connect or read at once (the attempt
  // then fails, cancelled).
  void Stop() noexcept;
  bool Stopped() const noexcept { return stopped_.load(); }

  // --- Set by the creator before the body runs.
  const bool FNeedLogon;
  const bool FAllowInteract;
  const bool FSync;
  const int FPort;                        // the record's port when the attempt was created
  const std::optional<Mode> FNextAction;  // the mode started after a successful logon
  std::string FPassword;                  // UTF-8; sent as ANSI text
  std::string FAuthUser;  // Windows account for the account method; all empty = current user
  std::string FAuthPassword;
  std::string FAuthDomain;
  const ConnectionPtr QRVConnection;

  // --- Results: written by the body, read after it has ended.
  bool FNeedPassword = false;          // the server asked for a password and refused the one sent
  bool FNeedDomain = false;            // the server asked for a Windows logon and it failed
  bool FPinged = false;                // the host answered an ICMP echo before the session
  std::int32_t FQRVServerVersion = 0;  // 0: the server did not say
  std::int32_t FProtocolVersion = 0;
  bool LogedOn = false;                  // this console holds a valid logon at the end
  bool ServerExists = false;             // the session could be opened and the server answered
  std::int32_t FLogonStatus = -1;        // the status R the server answered; -1: none came
  std::int32_t FSecurityLevel = 0;       // the level the server demanded; 0 if not asked
  bool FLevelRefused = false;            // answered 0 to the level: above this console's, or weak
  bool FWeakRefused = false;             // refused a level 1 or 2 by the console's option
  std::optional<SessionCipher> FCipher;  // the cipher of the key in force after a logon
  RouteFailure FRouteFailure = RouteFailure::kNone;  // why no session could be opened
  std::optional<ErrorKind> FErrorKind;  // what ended the attempt early, if anything did
  std::string FError;                   // its description (never a password or key)

 private:
  // Converse with the snapshot the route was opened from.
  void Converse(IByteStream& stream, const SessionSnapshot& snapshot);
  // Revokes and drops the record's key: a key exchange has begun, so the old key is over
  // whatever the exchange's outcome.
  void DropRecordKey();
  // Steps after the server asked for a password; the new key is stored when it is accepted.
  void KeyExchange(IByteStream& stream, SessionCipher cipher);
  // Method 2: the NTLM token loop with the account fields, then the server's answer. When
  // the console's side cannot go on it reads nothing more: the session ends at once.
  void WindowsLogon(IByteStream& stream, const SessionKeyHandle& key);
  void Fail(std::optional<ErrorKind> kind, std::string description);

  const LogonEnvironment& environment_;
  TcpStream stream_;
  platform::Cancellation pingCancel_;  // raised by Stop: ends the ping's look-up and wait
  std::atomic<bool> stopped_{false};
};

}  // namespace qrv
