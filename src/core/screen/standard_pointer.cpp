// The cursor-number table.
#include "core/screen/standard_pointer.h"

#include <array>

namespace qrv {

// Looks the number up in a fixed 16-entry table. For example, 13 gives kHand, while -1 and 16 fall
// outside the table and give nullopt.
std::optional<StandardPointer> PointerForCursorNumber(std::int32_t number) noexcept {
  using P = StandardPointer;
  static constexpr std::array<StandardPointer, 16> kTable = {
      P::kArrow,       P::kTextBeam, P::kWait,        P::kCross,  P::kUpArrow, P::kSizeAll,
      P::kViewDefault, P::kSizeNwSe, P::kSizeNeSw,    P::kSizeWE, P::kSizeNS,  P::kSizeAll,
      P::kNo,          P::kHand,     P::kAppStarting, P::kHelp,
  };
  // The signed comparison rejects negative numbers before the cast to size_t, so a negative number
  // cannot wrap into a huge index.
  if (number < 0 || number >= static_cast<std::int32_t>(kTable.size())) return std::nullopt;
  return kTable[static_cast<std::size_t>(number)];
}

}  // namespace qrv
