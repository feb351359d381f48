// The standard mouse pointers a cursor record can ask the view to show, by the cursor
// number the server sends (the order of the platform's standard cursor identifiers).
#pragma once

#include <cstdint>
#include <optional>

namespace qrv {

enum class StandardPointer : std::uint8_t {
  kArrow,
  kTextBeam,
  kWait,  // hourglass
  kCross,
  kUpArrow,
  kSizeAll,
  kViewDefault,  // whatever pointer the view shows by default
  kSizeNwSe,     // north-west / south-east
  kSizeNeSw,     // north-east / south-west
  kSizeWE,       // west / east
  kSizeNS,       // north / south
  kNo,           // no-entry sign
  kHand,
  kAppStarting,  // arrow with hourglass
  kHelp,
};

// The pointer for cursor numbers 0 to 15 (5 and 11 both mean "size all"); none for any
// other number, which leaves the pointer as it is.
std::optional<StandardPointer> PointerForCursorNumber(std::int32_t number) noexcept;

}  // namespace qrv
