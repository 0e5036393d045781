#pragma once
// The answers one walk over a document got, in the order asked, for a walk
// that asks everything a second time on the same handle: every answer must
// stand, so the two lists must be equal. Header only: the fuzz targets use
// it too.
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

namespace walkanswers {

// FNV-1a over bytes, for answers too long to keep whole (tile bytes, texts).
inline uint64_t Hash(const void* data, size_t size, uint64_t hash = 14695981039346656037ull) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  for (size_t i = 0; i < size; ++i)
    hash = (hash ^ bytes[i]) * 1099511628211ull;
  return hash;
}

class Answers {
public:
  // One answer: what was asked, then what came back.
  void Add(std::string line) { lines_.push_back(std::move(line)); }
  void Add(const std::string& what, uint64_t value) { Add(what + " " + std::to_string(value)); }
  void AddReal(const std::string& what, double value) {
    // The bits, so that NaN equals NaN and -0 differs from 0.
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    Add(what + " r" + std::to_string(bits));
  }
  void AddText(const std::string& what, const wchar_t* text) {
    if (text == nullptr)
      Add(what + " null");
    else
      Add(what + " t" + std::to_string(Hash(text, std::wcslen(text) * sizeof(wchar_t))));
  }
  void AddBytes(const std::string& what, const void* data, size_t size) {
    Add(what + " " + std::to_string(size) + "b" + std::to_string(Hash(data, size)));
  }

  const std::vector<std::string>& Lines() const { return lines_; }
  size_t Size() const { return lines_.size(); }

private:
  std::vector<std::string> lines_;
};

// "" when both walks got the same answers; otherwise the first answer that
// differs, as both walks got it.
inline std::string FirstDifference(const Answers& first, const Answers& second) {
  const std::vector<std::string>& a = first.Lines();
  const std::vector<std::string>& b = second.Lines();
  for (size_t i = 0; i < a.size() || i < b.size(); ++i) {
    const std::string* x = i < a.size() ? &a[i] : nullptr;
    const std::string* y = i < b.size() ? &b[i] : nullptr;
    if (x != nullptr && y != nullptr && *x == *y)
      continue;
    return "answer " + std::to_string(i) + ": first walk [" + (x != nullptr ? *x : "(none)") + "], second walk [" +
           (y != nullptr ? *y : "(none)") + "]";
  }
  return "";
}

}  // namespace walkanswers
