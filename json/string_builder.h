// cArmadorTexto: a text collected in a buffer that grows in whole chunks, so that many small
// appends copy only what they append. Sizes are kept in bytes of UTF-16 text (two per code
// unit), as signed 32-bit counts; the properties speak in characters (code units).
// Arguments are the original's 32-bit Long: a count that does not fit, or whose bytes do not
// fit, raises the overflow error (6) before anything is touched.
//
// The original also had a private pointer-addition helper for raw addresses; here the buffer
// is moved with index arithmetic on the string, so that helper has no counterpart.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace json {

// Comparison modes of Find.
enum CompareMode : int { vbBinaryCompare = 0, vbTextCompare = 1 };

class cArmadorTexto {
 public:
  long Length() const { return used_ / 2; }
  long Capacity() const { return capacity_ / 2; }
  long ChunkSize() const { return chunkSize_ / 2; }
  // Characters per growth step; error 9 when not positive, error 6 when too large.
  void ChunkSize(long characters);

  std::u16string toString() const;
  void TheString(std::u16string_view text);

  void Clear();
  void AppendNL(std::u16string_view text);
  void Append(std::u16string_view text);
  void AppendByVal(std::u16string text) { Append(text); }
  // Inserts before character `index` (0 = at the start, Length = at the end); error 9 outside
  // the text, error 6 when the index or the new size leaves 32 bits.
  void Insert(long index, std::u16string_view text);
  void InsertByVal(long index, std::u16string text) { Insert(index, text); }
  // Removes `length` characters from character `index` (0-based); error 9 outside the text or
  // for a negative length, error 6 when index, length or their end leaves 32 bits.
  void Remove(long index, long length);
  // 1-based position of `text` lying wholly inside the built text, at or after `start`; 0 if none.
  long Find(std::u16string_view text, long start = 1, CompareMode mode = vbBinaryCompare) const;
  // Gives spare room back in whole chunks, keeping at most one chunk spare.
  void HeapMinimize();

 private:
  void Grow(int32_t need);

  std::u16string buffer_;      // capacity_ / 2 code units; the first used_ / 2 are the text
  int32_t chunkSize_ = 16384;  // bytes
  int32_t used_ = 0;           // bytes
  int32_t capacity_ = 0;       // bytes
};

}  // namespace json
