// The messages locale from the environment, in the order POSIX gives the variables precedence.
#include <cstdlib>
#include <string>

#include "core/platform/system_locale.h"

namespace qrv::platform {

std::string SystemMessagesLocale() {
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0') return value;
  }
  return "C";
}

}  // namespace qrv::platform
