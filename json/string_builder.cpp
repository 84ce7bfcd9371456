#include "json/string_builder.h"

#include <QChar>
#include <algorithm>
#include <limits>

#include "outside/runtime/VbError.h"

namespace json {

namespace {

constexpr int64_t kMax = std::numeric_limits<int32_t>::max();

// Counts are signed 32-bit: anything that leaves that range is an overflow (error 6).
int32_t Checked(int64_t v) {
  if (v > kMax || v < std::numeric_limits<int32_t>::min()) throw vb::VbError::of(6);
  return static_cast<int32_t>(v);
}

// A caller's count as the 32-bit Long the class works in; a wider one is an overflow, before
// any arithmetic on it can wrap.
int32_t Long32(long v) { return Checked(static_cast<int64_t>(v)); }

int32_t Add(int32_t a, int32_t b) {
  int32_t r = 0;
  if (__builtin_add_overflow(a, b, &r)) throw vb::VbError::of(6);
  return r;
}

int32_t Twice(int32_t v) { return Add(v, v); }

int32_t Bytes(size_t characters) {
  if (characters > static_cast<size_t>(kMax)) throw vb::VbError::of(6);
  return Twice(static_cast<int32_t>(characters));
}

char16_t Fold(char16_t c) { return QChar::toCaseFolded(c); }

}  // namespace

void cArmadorTexto::ChunkSize(long characters) {
  const int32_t n = Long32(characters);
  // A chunk of no room would make growth endless.
  if (n < 1) throw vb::VbError::of(9);
  chunkSize_ = Twice(n);
}

std::u16string cArmadorTexto::toString() const {
  if (used_ < 1) return {};
  return buffer_.substr(0, static_cast<size_t>(used_ / 2));
}

void cArmadorTexto::Grow(int32_t need) {
  if (need <= capacity_) return;
  const int64_t missing = static_cast<int64_t>(need) - capacity_;
  const int64_t chunks = (missing + chunkSize_ - 1) / chunkSize_;
  const int32_t newCapacity = Checked(capacity_ + chunks * chunkSize_);
  buffer_.resize(static_cast<size_t>(newCapacity / 2), u' ');
  capacity_ = newCapacity;
}

void cArmadorTexto::TheString(std::u16string_view text) {
  const int32_t n = Bytes(text.size());
  if (n == 0) {
    Clear();
    return;
  }
  Grow(n);  // a larger buffer keeps its size
  std::copy(text.begin(), text.end(), buffer_.begin());
  used_ = n;
}

void cArmadorTexto::Clear() {
  std::u16string().swap(buffer_);
  used_ = 0;
  capacity_ = 0;
}

void cArmadorTexto::AppendNL(std::u16string_view text) {
  Append(text);
  Append(u"\r\n");
}

void cArmadorTexto::Append(std::u16string_view text) {
  const int32_t n = Bytes(text.size());
  const int32_t need = Add(used_, n);
  Grow(need);
  std::copy(text.begin(), text.end(), buffer_.begin() + used_ / 2);
  used_ = need;
}

void cArmadorTexto::Insert(long index, std::u16string_view text) {
  const int32_t from = Twice(Long32(index));
  if (from < 0 || from > used_) throw vb::VbError::of(9);
  const int32_t n = Bytes(text.size());
  const int32_t need = Add(used_, n);
  Grow(need);
  const size_t at = static_cast<size_t>(from / 2);
  const size_t len = text.size();
  // Overlapping move of the tail first, then the new text into the gap.
  std::copy_backward(buffer_.begin() + at, buffer_.begin() + used_ / 2, buffer_.begin() + used_ / 2 + len);
  std::copy(text.begin(), text.end(), buffer_.begin() + at);
  used_ = need;
}

void cArmadorTexto::Remove(long index, long length) {
  const int32_t at = Long32(index);
  const int32_t count = Long32(length);
  const int32_t from = Twice(at);
  if (from < 0 || from > used_ || count < 0) throw vb::VbError::of(9);
  const int32_t end = Twice(Add(at, count));
  if (end > used_) throw vb::VbError::of(9);
  // From here 0 <= from <= end <= used_: the move stays inside the text.
  std::copy(buffer_.begin() + end / 2, buffer_.begin() + used_ / 2, buffer_.begin() + from / 2);
  used_ -= end - from;
}

long cArmadorTexto::Find(std::u16string_view text, long start, CompareMode mode) const {
  const long length = Length();
  if (start < 1) start = 1;
  if (start > length) return 0;
  const std::u16string_view built(buffer_.data(), static_cast<size_t>(length));
  const size_t from = static_cast<size_t>(start - 1);
  if (mode == vbBinaryCompare) {
    const size_t at = built.find(text, from);
    return at == std::u16string_view::npos ? 0 : static_cast<long>(at) + 1;
  }
  if (text.size() > built.size()) return 0;
  for (size_t at = from; at + text.size() <= built.size(); ++at) {
    size_t k = 0;
    while (k < text.size() && Fold(built[at + k]) == Fold(text[k])) ++k;
    if (k == text.size()) return static_cast<long>(at) + 1;
  }
  return 0;
}

void cArmadorTexto::HeapMinimize() {
  if (capacity_ - used_ <= chunkSize_) return;
  // Whole chunks off until at most one chunk is spare.
  const int64_t spare = static_cast<int64_t>(capacity_) - used_;
  const int64_t chunks = (spare - chunkSize_ + chunkSize_ - 1) / chunkSize_;
  capacity_ = Checked(capacity_ - chunks * chunkSize_);
  buffer_.resize(static_cast<size_t>(capacity_ / 2));
  buffer_.shrink_to_fit();
}

}  // namespace json
