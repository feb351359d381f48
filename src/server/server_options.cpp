// The server peer's command line.
#include "server/server_options.h"

#include <charconv>
#include <fstream>

#include "core/platform/pseudo_terminal.h"

namespace qrv::server {
namespace {

constexpr const char* kUsage =
    "Usage: quorvane-server [OPTIONS]\n"
    "\n"
    "Serves the Quorvane console's sessions from this computer. When it listens it prints\n"
    "one line \"quorvane-server listening on ADDRESS:PORT\" on standard output.\n"
    "\n"
    "Options:\n"
    "  --listen ADDR:PORT      where to listen (default 127.0.0.1:5650; port 0 picks a\n"
    "                          free one; [::1]:PORT for IPv6); may be repeated: port 0\n"
    "                          on a later one is the port of the first, and one ready\n"
    "                          line is printed per address\n"
    "  --allow-remote          allow an address other than loopback\n"
    "  --password PW           the logon password\n"
    "  --max-connections N     connections served at once (default 256); further ones are\n"
    "                          closed at once and logged\n"
    "  --password-file FILE    read the logon password from the first line of FILE\n"
    "  --logon-method N        1: the password (default); 2: a Windows account, checked\n"
    "                          by NTLM against the user file\n"
    "  --ntlm-user-file FILE   the Windows accounts of method 2, one DOMAIN:user:password\n"
    "                          per line (default: the file NTLM_USER_FILE names)\n"
    "  --security-level N      1 or 2 (RC4-40 session keys) or 3 (AES-256; default)\n"
    "  --version N             the server version to report (default 4120); from 3405 on\n"
    "                          the logon ends with an exchange of version records\n"
    "  --no-version-marker     answer a logon with the status alone, without the marker\n"
    "                          777 and the versions, as older servers do\n"
    "  --internal-id ID        the server's identifier (default: a new one each start)\n"
    "  --callback HOST:PORT    connect back to the console's callback listener there and\n"
    "                          serve the sessions it relays\n"
    "  --backend NAME          what the sessions work on: synthetic (default)\n"
    "  --root DIR              serve the files of DIR to file-transfer sessions, shown as\n"
    "                          the drive C:\\ (nothing outside DIR is ever reached)\n"
    "  --posix-paths           show the --root folder as / instead of C:\\\n"
    "  --journal FILE          append a line to FILE for every action a console asks for\n"
    "                          (run a program, shut down, show a message, kill ...)\n"
    "  --upgrade-dir DIR       accept server-upgrade sessions and store their files in DIR\n"
    "  --fault POINT:ACTION[:MS]\n"
    "                          inject a fault: POINT is accept, prologue or session-code;\n"
    "                          ACTION is cut, stall (for MS milliseconds) or garbage\n"
    "  --fault transfer:cut:BYTES\n"
    "                          end a download or upload after BYTES bytes of file data\n"
    "  --fault transfer:stall:MS\n"
    "                          pause MS milliseconds before each chunk of file data\n"
    "  --fault transfer:lose-writes:NAME\n"
    "                          an upload of a file named NAME is answered as stored, but\n"
    "                          nothing of it is kept\n"
    "  --fault transfer:create-after-list:NAME\n"
    "                          once a download's list is sent, make a file NAME in the\n"
    "                          first folder of that list\n"
    "  --fault transfer:hide:NAME\n"
    "                          a download's list leaves out what is named NAME below the\n"
    "                          chosen folders, with a line in its error list\n"
    "  --fault transfer:list-flood:COUNT\n"
    "                          add COUNT empty lines to every folder listing\n"
    "  --fault hostile-paths:KIND\n"
    "                          add paths outside the source folder to every download:\n"
    "                          dotdot-backslash, dotdot-slash, other-drive, absolute, unc,\n"
    "                          sibling (beside the chosen entry, inside the source folder)\n"
    "  --fault screen:cut:FRAMES\n"
    "                          end every screen session after FRAMES frames (0: right\n"
    "                          after the answer to the session code)\n"
    "  --fault screen:deaf     screen sessions read nothing after the negotiation\n"
    "  --fault shell:refuse-user|refuse-all|garbage|oversize\n"
    "                          console sessions: refuse the current-user account, refuse\n"
    "                          every account, send output that does not decrypt, or announce\n"
    "                          an output block longer than a console accepts\n"
    "  --fault shell:slow:MS   pause MS milliseconds before the output of every console round\n"
    "  --shell synthetic|PROGRAM\n"
    "                          the interpreter of console sessions: fixed answers (default)\n"
    "                          or PROGRAM (a path, e.g. /bin/sh) under a pseudo-terminal;\n"
    "                          PROGRAM needs a --password that is not empty\n"
    "  --shell-user NAME       the account of the console's current-user mode, when the\n"
    "                          server runs as root (otherwise that mode is refused)\n"
    "  --fault dnd:hostile|dnd:empty|dnd:garbage\n"
    "                          drag-and-drop sessions offer entries outside the offered\n"
    "                          ones, offer none, or answer with blocks that are no message\n"
    "  --dnd-offer PATH...     what a drag out of the remote screen offers: entries of the\n"
    "                          --root folder, in the server's syntax or relative to it\n"
    "  --screen WxH            the synthetic desktop's size (default 1024x768)\n"
    "  --screen-answer busy|unauthorised\n"
    "                          answer every screen session so, ending it at once\n"
    "  --screen-stall          go silent after a screen session's negotiation\n"
    "  --screen-overlay        offer video overlay to screen sessions\n"
    "  -h, --help              show this help and exit\n";

template <typename T>
bool ParseNumber(const std::string& text, T& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

bool ParseCallback(const std::string& text, ServerOptions& options) {
  const std::size_t colon = text.rfind(':');
  if (colon == std::string::npos) return false;
  std::string host = text.substr(0, colon);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
    host = host.substr(1, host.size() - 2);
  }
  std::uint16_t port = 0;
  if (host.empty() || !ParseNumber(text.substr(colon + 1), port) || port == 0) return false;
  options.callbackHost = host;
  options.callbackPort = port;
  return true;
}

bool ParseListen(const std::string& text, ServerOptions& options, bool first) {
  const std::size_t colon = text.rfind(':');
  if (colon == std::string::npos) return false;
  std::string address = text.substr(0, colon);
  if (address.size() >= 2 && address.front() == '[' && address.back() == ']') {
    address = address.substr(1, address.size() - 2);
  }
  std::uint16_t port = 0;
  if (address.empty() || !ParseNumber(text.substr(colon + 1), port)) return false;
  if (first) {
    options.listenAddress = address;
    options.listenPort = port;
  } else {
    options.moreListens.push_back({address, port});
  }
  return true;
}

ParsedServerOptions Usage(int exitCode, std::string message) {
  return {std::nullopt, exitCode, std::move(message)};
}

}  // namespace

bool IsLoopbackAddress(const std::string& address) {
  return address == "::1" || address.rfind("127.", 0) == 0;
}

ParsedServerOptions ParseServerOptions(const std::vector<std::string>& arguments) {
  ServerOptions options;
  bool listenGiven = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& arg = arguments[i];
    if (arg == "-h" || arg == "--help") return Usage(0, kUsage);
    if (arg == "--allow-remote") {
      options.allowRemote = true;
      continue;
    }
    if (arg == "--posix-paths") {
      options.posixPaths = true;
      continue;
    }
    if (arg == "--screen-stall") {
      options.screenStall = true;
      continue;
    }
    if (arg == "--screen-overlay") {
      options.screenOverlay = true;
      continue;
    }
    if (arg == "--no-version-marker") {
      options.versionMarker = false;
      continue;
    }
    if (arg == "--dnd-offer") {
      // Every following argument up to the next option.
      const std::size_t first = i + 1;
      while (i + 1 < arguments.size() && arguments[i + 1].rfind("--", 0) != 0)
        options.dndOffer.push_back(arguments[++i]);
      if (i + 1 == first) return Usage(2, "quorvane-server: --dnd-offer needs a PATH (see --help)");
      continue;
    }
    if (i + 1 >= arguments.size()) {
      return Usage(2, "quorvane-server: unknown or incomplete option '" + arg + "' (see --help)");
    }
    const std::string& value = arguments[++i];
    bool ok = true;
    if (arg == "--listen") {
      ok = ParseListen(value, options, !listenGiven);
      listenGiven = true;
    } else if (arg == "--password") {
      options.password = value;
    } else if (arg == "--max-connections") {
      int count = 0;
      ok = ParseNumber(value, count) && count >= 1;
      options.maxConnections = static_cast<std::size_t>(count);
    } else if (arg == "--password-file") {
      std::ifstream file(value);
      ok = static_cast<bool>(std::getline(file, options.password));
      if (!options.password.empty() && options.password.back() == '\r') options.password.pop_back();
    } else if (arg == "--logon-method") {
      int method = 0;
      ok = ParseNumber(value, method) && (method == 1 || method == 2);
      options.logonMethod = static_cast<LogonMethod>(method);
    } else if (arg == "--ntlm-user-file") {
      options.ntlmUserFile = value;
      ok = !value.empty() && std::ifstream(value).is_open();
    } else if (arg == "--security-level") {
      ok = ParseNumber(value, options.securityLevel) && options.securityLevel >= 1 &&
           options.securityLevel <= 3;
    } else if (arg == "--version") {
      ok = ParseNumber(value, options.serverVersion) && options.serverVersion > 0;
    } else if (arg == "--callback") {
      ok = ParseCallback(value, options);
    } else if (arg == "--internal-id") {
      options.internalId = value;
    } else if (arg == "--backend") {
      ok = value == "synthetic";
      options.backend = value;
    } else if (arg == "--root") {
      options.fileRoot = value;
      ok = !value.empty();
    } else if (arg == "--journal") {
      options.journalPath = value;
      ok = !value.empty();
    } else if (arg == "--upgrade-dir") {
      options.upgradeFolder = value;
      ok = !value.empty();
    } else if (arg == "--screen") {
      const std::size_t x = value.find('x');
      ok = x != std::string::npos && ParseNumber(value.substr(0, x), options.screenWidth) &&
           ParseNumber(value.substr(x + 1), options.screenHeight) && options.screenWidth >= 64 &&
           options.screenHeight >= 64 && options.screenWidth <= 8192 &&
           options.screenHeight <= 8192;
    } else if (arg == "--screen-answer") {
      ok = value == "busy" || value == "unauthorised";
      options.screenAnswer = value == "busy" ? 1 : 2;
    } else if (arg == "--shell") {
      options.shellProgram = value;
      ok = value == "synthetic" || platform::IsExecutable(value);
    } else if (arg == "--shell-user") {
      options.shellUser = value;
      ok = !value.empty();
    } else if (arg == "--fault") {
      ok = options.faults.Add(value);
    } else {
      return Usage(2, "quorvane-server: unknown option '" + arg + "' (see --help)");
    }
    if (!ok) return Usage(2, "quorvane-server: bad value for " + arg + " (see --help)");
  }
  if (options.shellProgram != "synthetic" && options.password.empty()) {
    return Usage(2, "quorvane-server: --shell " + options.shellProgram +
                        " gives a real shell to whoever logs on; it needs a --password");
  }
  if (!options.allowRemote) {
    std::vector<std::string> addresses{options.listenAddress};
    for (const ListenPoint& point : options.moreListens)
      addresses.push_back(point.address);
    for (const std::string& address : addresses)
      if (!IsLoopbackAddress(address))
        return Usage(2, "quorvane-server: " + address +
                            " is not a loopback address; add --allow-remote to listen there");
  }
  return {std::move(options), 0, {}};
}

}  // namespace qrv::server
