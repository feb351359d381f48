// Text and JSON forms of logon attempts.
#include "cli/logon/logon_output.h"

#include "cli/book/book_output.h"
#include "core/session/logon_messages.h"

namespace qrv::cli {

// Only 0 maps to "unknown". Any other value, negative ones included, is printed in decimal.
std::string VersionText(std::int32_t version) {
  return version == 0 ? "unknown" : std::to_string(version);
}

std::string CipherText(SessionCipher cipher) {
  std::string text(SessionCipherName(cipher));
  if (IsWeakCipher(cipher)) text += " (weak)";
  return text;
}

// The loop stops one short of the end, so the run's last attempt gets no hop line: three attempts
// give two lines, and one attempt gives none. Writing i + 1 < size() avoids the unsigned wrap that
// size() - 1 would cause for an empty run.
std::vector<std::string> HopLines(const LogonRun& run) {
  std::vector<std::string> lines;
  for (std::size_t i = 0; i + 1 < run.attempts.size(); ++i) {
    const AttemptReport& hop = run.attempts[i];
    lines.push_back("hop \"" + Printable(hop.record->Settings()->Caption) +
                    "\": " + std::string(LogonOutcomeText(hop.outcome)));
  }
  return lines;
}

// Uses the same range as HopLines. Unlike the entry in the commands' JSON, each hop always carries
// its internal_id.
JsonValue HopsJson(const LogonRun& run) {
  JsonValue hops = JsonValue::Array();
  for (std::size_t i = 0; i + 1 < run.attempts.size(); ++i) {
    const AttemptReport& hop = run.attempts[i];
    hops.Append(JsonValue::Object()
                    .Set("caption", hop.record->Settings()->Caption)
                    .Set("internal_id", hop.record->FInternalID)
                    .Set("outcome", LogonOutcomeText(hop.outcome)));
  }
  return hops;
}

}  // namespace qrv::cli
