// The JSON documents that --json prints: a small value tree, written on one line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qrv::cli {

class JsonValue {
 public:
  JsonValue() = default;                                                     // null
  JsonValue(bool value) : kind_(Kind::kBoolean), boolean_(value) {}          // NOLINT: implicit
  JsonValue(int value) : kind_(Kind::kInteger), integer_(value) {}           // NOLINT: implicit
  JsonValue(std::int64_t value) : kind_(Kind::kInteger), integer_(value) {}  // NOLINT
  JsonValue(std::string value) : kind_(Kind::kString), text_(std::move(value)) {}  // NOLINT
  JsonValue(std::string_view value) : JsonValue(std::string(value)) {}             // NOLINT
  JsonValue(const char* value) : JsonValue(std::string(value)) {}                  // NOLINT

  static JsonValue Object() { return JsonValue(Kind::kObject); }
  static JsonValue Array() { return JsonValue(Kind::kArray); }

  // Objects keep their members in the order they were set; setting a key again replaces it.
  JsonValue& Set(std::string key, JsonValue value);
  JsonValue& Append(JsonValue value);

  bool IsString() const noexcept { return kind_ == Kind::kString; }
  // The text of a string value; empty for other kinds.
  const std::string& Text() const noexcept { return text_; }

  // The value as compact JSON. Texts that are not UTF-8 have each bad byte replaced by
  // U+FFFD, so the output is always valid JSON.
  std::string Dump() const;

 private:
  enum class Kind { kNull, kBoolean, kInteger, kString, kArray, kObject };
  explicit JsonValue(Kind kind) : kind_(kind) {}
  void DumpTo(std::string& out) const;

  Kind kind_ = Kind::kNull;
  bool boolean_ = false;
  std::int64_t integer_ = 0;
  std::string text_;
  std::vector<std::string> keys_;  // objects
  std::vector<JsonValue> items_;   // array items, or object values beside keys_
};

// The text as a JSON string literal, quotes included.
std::string JsonQuote(std::string_view text);

}  // namespace qrv::cli
