// UTF-8 read in pieces (a terminal's output as it comes) to UTF-16 code units: a character
// split between two pieces stays whole, and bytes that are not UTF-8 become U+FFFD.
#pragma once

#include <string>
#include <string_view>

namespace qrv::server {

class Utf8StreamDecoder {
 public:
  // Decodes the piece and appends the code units; the start of a character cut at the end of
  // the piece waits for the next one.
  void Decode(std::string_view piece, std::u16string& out);
  // What is still waiting becomes U+FFFD (the stream has ended).
  void Finish(std::u16string& out);

 private:
  std::string partial_;
};

}  // namespace qrv::server
