// The typed errors that core code raises; each program turns them into user text in one place.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace qrv {

enum class ErrorKind {
  kConnectionFailed,       // no connection could be made (refused, unreachable, unknown host)
  kConnectionClosed,       // the peer closed or reset a session that was open
  kTimeout,                // connect, read or write took longer than the session allows
  kProtocolError,          // the peer sent something the protocol does not allow
  kAuthenticationRefused,  // the server refused the logon
  kCancelled,              // stopped from another thread
  kFileError,              // a local file could not be read or written
  kCryptoError,            // the cryptographic library failed or is missing a cipher
  kRefused,                // the server or this console declined: a busy server, a security
                           // level or key this console does not accept, a request refused
  kNoRoute,                // the address book's cascade cannot be followed to the server
};

// Stable English name of a kind, for logs and test output (user text comes from language files).
std::string_view ErrorKindName(ErrorKind kind) noexcept;

class Error : public std::runtime_error {
 public:
  // osError is the operating system's error number (errno, WSAGetLastError) where there is one.
  Error(ErrorKind kind, const std::string& message, int osError = 0);

  ErrorKind Kind() const noexcept { return kind_; }
  int OsError() const noexcept { return osError_; }

 private:
  ErrorKind kind_;
  int osError_;
};

}  // namespace qrv
