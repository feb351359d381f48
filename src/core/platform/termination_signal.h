// Waiting for the request to end a program (Ctrl+C, a service manager's stop).
#pragma once

namespace qrv::platform {

// Call first thing in main, before any thread starts: later threads then leave the signals
// to WaitForTerminationRequest.
void PrepareForTerminationRequest();

// Blocks until the program is asked to end (SIGINT or SIGTERM on POSIX systems).
void WaitForTerminationRequest();

}  // namespace qrv::platform
