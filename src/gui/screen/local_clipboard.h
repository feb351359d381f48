// The local clipboard in the form the clipboard command carries: text as UTF-16LE, pictures as
// bitmap files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qrv::gui {

// Fills kind and data from the local clipboard: its text if it has any (text wins over a
// picture), else its picture as a 24-bit bitmap file; false when it holds neither.
bool ReadLocalClipboard(std::string& kind, std::vector<std::uint8_t>& data);
// Puts the data on the local clipboard; an empty block, another kind or a bitmap file that
// does not read changes nothing.
void WriteLocalClipboard(const std::string& kind, const std::vector<std::uint8_t>& data);

}  // namespace qrv::gui
