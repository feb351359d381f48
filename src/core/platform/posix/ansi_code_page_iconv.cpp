// The ANSI code page on POSIX systems, converted with iconv.
#include <iconv.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "core/base/utf8_sequence.h"
#include "core/platform/ansi_code_page.h"

namespace qrv::platform {
namespace {

const iconv_t kInvalidDescriptor = reinterpret_cast<iconv_t>(-1);

// One conversion with its own descriptor and output. A descriptor carries shift state and
// must not be used by two threads at once; opening one per conversion keeps every call
// independent, and the converter modules themselves are loaded once per process, so opening
// is cheap.
class Conversion {
 public:
  Conversion(const std::string& to, const std::string& from)
      : descriptor_(iconv_open(to.c_str(), from.c_str())) {}
  ~Conversion() {
    if (descriptor_ != kInvalidDescriptor) iconv_close(descriptor_);
  }
  Conversion(const Conversion&) = delete;
  Conversion& operator=(const Conversion&) = delete;

  bool Valid() const noexcept { return descriptor_ != kInvalidDescriptor; }

  // Converts as much of input as possible into the output. Returns 0 when all input was
  // used, otherwise the errno that stopped it (EILSEQ or EINVAL); input then starts at the
  // offending bytes.
  int Convert(std::string_view& input) {
    // glibc's iconv takes a non-const input pointer but never writes through it.
    char* in = const_cast<char*>(input.data());
    std::size_t inLeft = input.size();
    int error = 0;
    while (inLeft != 0 && error == 0) {
      // Room for about one output byte per input byte; when the converter needs more it
      // stops with E2BIG and the output doubles, so long texts stay linear.
      Reserve(inLeft + 16);
      if (Call(&in, &inLeft) == 0) break;
      if (errno != E2BIG) error = errno;
    }
    input = std::string_view(in, inLeft);
    return error;
  }

  // Writes bytes by hand, after returning to the initial shift state so that a stateful
  // code page reads them as the plain characters they are.
  void Put(std::string_view bytes) {
    ResetShiftState();
    Reserve(bytes.size());
    out_.replace(used_, bytes.size(), bytes);
    used_ += bytes.size();
  }

  // Ends the output in the initial shift state and returns it.
  std::string Finish() {
    ResetShiftState();
    out_.resize(used_);
    return std::move(out_);
  }

 private:
  void ResetShiftState() {
    for (std::size_t room = 16;; room *= 2) {
      Reserve(room);
      if (Call(nullptr, nullptr) == 0 || errno != E2BIG) break;
    }
  }

  void Reserve(std::size_t extra) {
    if (out_.size() - used_ < extra) out_.resize(std::max(used_ + extra, out_.size() * 2));
  }

  // One iconv call into the free part of the output; 0 on success, -1 with errno set.
  int Call(char** in, std::size_t* inLeft) {
    char* outPtr = out_.data() + used_;
    std::size_t outLeft = out_.size() - used_;
    const std::size_t result = iconv(descriptor_, in, inLeft, &outPtr, &outLeft);
    used_ = static_cast<std::size_t>(outPtr - out_.data());
    return result == static_cast<std::size_t>(-1) ? -1 : 0;
  }

  iconv_t descriptor_;
  std::string out_;
  std::size_t used_ = 0;
};

// Windows code page 1252 leaves five bytes without a character, yet its converter maps
// them to the C1 controls of the same value (0x81 <-> U+0081 and so on), so any byte survives
// a round trip through text. The system converter rejects them; we map them as Windows does
// so that servers' bytes are never lost.
constexpr std::array<unsigned char, 5> kUndefined1252Bytes = {0x81, 0x8D, 0x8F, 0x90, 0x9D};

bool IsUndefined1252Byte(char32_t value) {
  return std::find(kUndefined1252Bytes.begin(), kUndefined1252Bytes.end(), value) !=
         kUndefined1252Bytes.end();
}

bool NamesCodePage1252(std::string name) {
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return name == "WINDOWS-1252" || name == "CP1252" || name == "MS-ANSI";
}

constexpr std::string_view kUtf8 = "UTF-8";
constexpr std::string_view kReplacementUtf8 = "\xEF\xBF\xBD";  // U+FFFD

}  // namespace

AnsiCodePage::AnsiCodePage(std::string name) : name_(std::move(name)) {
  // An empty name would select the locale's character set, and a "//" suffix switches the
  // converter into transliterating or dropping characters: neither is a code page.
  if (name_.empty() || name_.find('/') != std::string::npos) {
    throw std::invalid_argument("unknown ANSI code page: \"" + name_ + "\"");
  }
  if (!Conversion(name_, std::string(kUtf8)).Valid() ||
      !Conversion(std::string(kUtf8), name_).Valid()) {
    throw std::invalid_argument("unknown ANSI code page: \"" + name_ + "\"");
  }
}

std::string AnsiCodePage::FromUtf8(std::string_view utf8) const {
  Conversion conversion(name_, std::string(kUtf8));
  if (!conversion.Valid()) throw std::runtime_error("cannot open the converter for " + name_);
  const bool is1252 = NamesCodePage1252(name_);
  while (conversion.Convert(utf8) != 0) {
    // Stopped at a character the code page lacks, or at bytes that are not UTF-8 (a truncated
    // last sequence is reported as EINVAL): one "?" per character, or per bad byte.
    char32_t codePoint = 0;
    const std::size_t length = Utf8SequenceLength(utf8, &codePoint);
    if (length != 0 && is1252 && IsUndefined1252Byte(codePoint)) {
      const char byte = static_cast<char>(codePoint);
      conversion.Put(std::string_view(&byte, 1));
    } else {
      conversion.Put("?");
    }
    utf8.remove_prefix(std::max<std::size_t>(length, 1));
  }
  return conversion.Finish();
}

std::string AnsiCodePage::ToUtf8(std::string_view ansi) const {
  Conversion conversion(std::string(kUtf8), name_);
  if (!conversion.Valid()) throw std::runtime_error("cannot open the converter for " + name_);
  const bool is1252 = NamesCodePage1252(name_);
  while (conversion.Convert(ansi) != 0) {
    // An undefined byte, or a lead byte whose trail byte is missing at the end: U+FFFD for
    // that one byte, then carry on with the next.
    const auto byte = static_cast<unsigned char>(ansi.front());
    if (is1252 && IsUndefined1252Byte(byte)) {
      // U+0080..U+00BF are C2 followed by the byte itself in UTF-8.
      const char encoded[] = {static_cast<char>(0xC2), static_cast<char>(byte)};
      conversion.Put(std::string_view(encoded, 2));
    } else {
      conversion.Put(kReplacementUtf8);
    }
    ansi.remove_prefix(1);
  }
  return conversion.Finish();
}

}  // namespace qrv::platform
