/*
 * Tests for cArmadorTexto, a UTF-16 text builder that grows its buffer in chunks and reports bad
 * arguments as vb::VbError numbers. In the Op table, each row runs `setup` and then `op`. RaisedBy
 * captures the error number, and the test then checks the text, Length, Capacity and that Length
 * never exceeds Capacity. In the Limit table, each call starts on a builder with chunk size 4
 * holding "abc" and passes arguments at the edges of their type. A failing call must leave the
 * text intact, and a later append must still fit. The remaining tests cover rejected chunk sizes,
 * growth that overflows 32 bits, reading back ChunkSize, and Find's positions, start index and
 * compare mode.
 */
#include "json/string_builder.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <ostream>
#include <string>

#include "json/utf16.h"
#include "outside/runtime/VbError.h"

namespace {

using json::cArmadorTexto;

// One table row for an operation on a fresh builder. `setup` brings it to a known state, and the
// rest describes the state after `op`.
struct Op {
  const char* name;
  std::function<void(cArmadorTexto&)> setup;  // not expected to fail
  std::function<void(cArmadorTexto&)> op;     // the operation under test
  long error;                                 // error number op raises, 0 for none
  std::u16string text;                        // text afterwards
  long capacity;                              // Capacity afterwards, -1 to skip
};

// Common setup: "abc" in a builder with the default chunk, giving capacity 8192.
void Abc(cArmadorTexto& b) { b.Append(u"abc"); }
void Nothing(cArmadorTexto&) {}

// The error number `op` raises on `b`, 0 when it raises none.
long RaisedBy(const std::function<void(cArmadorTexto&)>& op, cArmadorTexto& b) {
  // Only VbError is caught; any other exception escapes and fails the test.
  try {
    op(b);
  } catch (const vb::VbError& e) {
    return e.number();
  }
  return 0;
}

// Lets gtest print a row by its name, since the std::function members have no printable form.
void PrintTo(const Op& c, std::ostream* os) { *os << c.name; }

class BuilderTable : public ::testing::TestWithParam<Op> {};

TEST_P(BuilderTable, Operation) {
  const Op& c = GetParam();
  cArmadorTexto b;
  c.setup(b);
  EXPECT_EQ(RaisedBy(c.op, b), c.error);
  // Both sides are compared as UTF-8 so a failure prints readable text.
  EXPECT_EQ(json::ToUtf8(b.toString()), json::ToUtf8(c.text));
  EXPECT_EQ(b.Length(), static_cast<long>(c.text.size()));
  // Rows with capacity -1 skip this check.
  if (c.capacity >= 0) {
    EXPECT_EQ(b.Capacity(), c.capacity);
  }
  // Holds after every operation, failed or not.
  EXPECT_LE(b.Length(), b.Capacity());
}

// 20000 characters is more than one default chunk of 8192. Appending it grows the buffer to 24576
// = 3 × 8192, the smallest whole number of chunks that holds it.
const std::u16string k20000(20000, u'x');

// A new builder has capacity 0 until its first append. Nine thousand single appends end at 16384,
// which is two chunks. Failed operations leave both text and capacity unchanged. Error 9 marks an
// index or length outside the text, and RemoveLengthOverflow raises 6 because 1 + 2147483647 does
// not fit. HeapMinimize shrinks 24576 to 8192 for one character. ChunkSizeOne shows that capacity
// can equal length exactly (5).
INSTANTIATE_TEST_SUITE_P(
    Builder, BuilderTable,
    ::testing::Values(
        Op{"New", Nothing, Nothing, 0, u"", 0},
        Op{"AppendThree", Nothing, Abc, 0, u"abc", 8192},
        Op{"AppendGrowsInWholeChunks", Nothing, [](auto& b) { b.Append(k20000); }, 0, k20000, 24576},
        Op{"ManySmallAppends", Nothing,
           [](auto& b) { for (int i = 0; i < 9000; ++i) b.Append(u"y"); }, 0, std::u16string(9000, u'y'), 16384},
        Op{"InsertAtStart", Abc, [](auto& b) { b.Insert(0, u"x"); }, 0, u"xabc", 8192},
        Op{"InsertAtEnd", Abc, [](auto& b) { b.Insert(3, u"x"); }, 0, u"abcx", 8192},
        Op{"InsertInside", Abc, [](auto& b) { b.InsertByVal(1, u"xy"); }, 0, u"axybc", 8192},
        Op{"InsertPastEnd", Abc, [](auto& b) { b.Insert(4, u"x"); }, 9, u"abc", 8192},
        Op{"InsertNegative", Abc, [](auto& b) { b.Insert(-1, u"x"); }, 9, u"abc", 8192},
        Op{"InsertLongerThanAChunk", Abc, [](auto& b) { b.Insert(1, k20000); }, 0,
           u"a" + k20000 + u"bc", 24576},
        Op{"RemoveOne", Abc, [](auto& b) { b.Remove(1, 1); }, 0, u"ac", 8192},
        Op{"RemovePastEnd", Abc, [](auto& b) { b.Remove(2, 2); }, 9, u"abc", 8192},
        Op{"RemoveNothingAtEnd", Abc, [](auto& b) { b.Remove(3, 0); }, 0, u"abc", 8192},
        Op{"RemoveNegativeIndex", Abc, [](auto& b) { b.Remove(-1, 1); }, 9, u"abc", 8192},
        Op{"RemoveNegativeLength", Abc, [](auto& b) { b.Remove(2, -2); }, 9, u"abc", 8192},
        Op{"RemoveLengthOverflow", Abc, [](auto& b) { b.Remove(1, 2147483647L); }, 6, u"abc", 8192},
        Op{"AppendNL", Nothing, [](auto& b) { b.AppendNL(u"a"); b.AppendByVal(u"b"); }, 0, u"a\r\nb", 8192},
        Op{"TheStringEmptyReleases", Abc, [](auto& b) { b.TheString(u""); }, 0, u"", 0},
        Op{"TheStringKeepsLargerBuffer", [](auto& b) { b.Append(k20000); },
           [](auto& b) { b.TheString(u"zz"); }, 0, u"zz", 24576},
        Op{"TheStringGrows", Nothing, [](auto& b) { b.TheString(k20000); }, 0, k20000, 24576},
        Op{"ClearKeepsChunkSize", [](auto& b) { b.ChunkSize(10); b.Append(u"abc"); },
           [](auto& b) { b.Clear(); b.Append(u"d"); }, 0, u"d", 10},
        Op{"HeapMinimize", [](auto& b) { b.Append(k20000 + u"z"); },
           [](auto& b) { b.Remove(0, 20000); b.HeapMinimize(); }, 0, u"z", 8192},
        Op{"HeapMinimizeWithLittleSpare", Abc, [](auto& b) { b.HeapMinimize(); }, 0, u"abc", 8192},
        Op{"ChunkSizeOne", [](auto& b) { b.ChunkSize(1); }, [](auto& b) { b.Append(u"12345"); }, 0, u"12345", 5},
        Op{"ChunkSizeZero", Abc, [](auto& b) { b.ChunkSize(0); }, 9, u"abc", 8192},
        Op{"ChunkSizeNegative", Abc, [](auto& b) { b.ChunkSize(-5); }, 9, u"abc", 8192},
        Op{"ChunkSizeTooLarge", Abc, [](auto& b) { b.ChunkSize(2147483647L); }, 6, u"abc", 8192}),
    [](const ::testing::TestParamInfo<Op>& info) { return std::string(info.param.name); });

// Arguments at the limits of their type: each call either works or raises its error and
// leaves the text whole; an append afterwards must still land inside the buffer (run these
// under the sanitizer build to see a stray read or write).
struct Limit {
  const char* name;
  std::function<void(cArmadorTexto&)> op;
  long error;
  std::u16string text;  // before the final append
};

void PrintTo(const Limit& c, std::ostream* os) { *os << c.name; }

class BuilderLimits : public ::testing::TestWithParam<Limit> {};

// With chunk size 4, "abc" leaves a single spare slot, so the ten-character append after a bad
// call must grow the buffer to at least 13 characters. A call that corrupted the length or
// capacity would show up here.
TEST_P(BuilderLimits, BadArgumentsTouchNothing) {
  const Limit& c = GetParam();
  cArmadorTexto b;
  b.ChunkSize(4);
  b.Append(u"abc");
  EXPECT_EQ(RaisedBy(c.op, b), c.error);
  EXPECT_EQ(json::ToUtf8(b.toString()), json::ToUtf8(c.text));
  b.Append(u"0123456789");
  EXPECT_EQ(json::ToUtf8(b.toString()), json::ToUtf8(c.text + u"0123456789"));
  EXPECT_LE(b.Length(), b.Capacity());
}

constexpr long kLongMax = LONG_MAX;
constexpr long kLongMin = LONG_MIN;
// At two bytes per character, this count is near 2^32 bytes.
constexpr long kInt32Max = 2147483647L;
constexpr long kHalf = 1073741824L;  // 2^30: the first count whose bytes leave 32 bits

// Indexes and lengths past the text but below kHalf raise 9, while kHalf and the LONG extremes
// raise 6. The boundaries are Insert at 3 (the length), which works while 4 fails, and Remove(0,
// 3), which empties the text while Remove(0, 4) fails. A start of LONG_MIN searches from the first
// character and finds "c" at 3, and a start of LONG_MAX finds nothing.
INSTANTIATE_TEST_SUITE_P(
    Builder, BuilderLimits,
    ::testing::Values(
        Limit{"ChunkSizeLongMax", [](auto& b) { b.ChunkSize(kLongMax); }, 6, u"abc"},
        Limit{"ChunkSizeLongMin", [](auto& b) { b.ChunkSize(kLongMin); }, 6, u"abc"},
        Limit{"ChunkSizeInt32Max", [](auto& b) { b.ChunkSize(kInt32Max); }, 6, u"abc"},
        Limit{"ChunkSizeHalf", [](auto& b) { b.ChunkSize(kHalf); }, 6, u"abc"},
        Limit{"ChunkSizeMinusOne", [](auto& b) { b.ChunkSize(-1); }, 9, u"abc"},
        Limit{"InsertLongMin", [](auto& b) { b.Insert(kLongMin, u"x"); }, 6, u"abc"},
        Limit{"InsertMinusOne", [](auto& b) { b.Insert(-1, u"x"); }, 9, u"abc"},
        Limit{"InsertZero", [](auto& b) { b.Insert(0, u"x"); }, 0, u"xabc"},
        Limit{"InsertSizeMinusOne", [](auto& b) { b.Insert(2, u"x"); }, 0, u"abxc"},
        Limit{"InsertSize", [](auto& b) { b.Insert(3, u"x"); }, 0, u"abcx"},
        Limit{"InsertSizePlusOne", [](auto& b) { b.Insert(4, u"x"); }, 9, u"abc"},
        Limit{"InsertHalfMinusOne", [](auto& b) { b.Insert(kHalf - 1, u"x"); }, 9, u"abc"},
        Limit{"InsertHalf", [](auto& b) { b.Insert(kHalf, u"x"); }, 6, u"abc"},
        Limit{"InsertLongMax", [](auto& b) { b.Insert(kLongMax, u"x"); }, 6, u"abc"},
        Limit{"RemoveIndexLongMin", [](auto& b) { b.Remove(kLongMin, 1); }, 6, u"abc"},
        Limit{"RemoveIndexMinusOne", [](auto& b) { b.Remove(-1, 0); }, 9, u"abc"},
        Limit{"RemoveIndexSize", [](auto& b) { b.Remove(3, 0); }, 0, u"abc"},
        Limit{"RemoveIndexSizePlusOne", [](auto& b) { b.Remove(4, 0); }, 9, u"abc"},
        Limit{"RemoveIndexHalf", [](auto& b) { b.Remove(kHalf, 0); }, 6, u"abc"},
        Limit{"RemoveIndexLongMax", [](auto& b) { b.Remove(kLongMax, 0); }, 6, u"abc"},
        Limit{"RemoveLengthLongMin", [](auto& b) { b.Remove(1, kLongMin); }, 6, u"abc"},
        Limit{"RemoveLengthMinusOne", [](auto& b) { b.Remove(1, -1); }, 9, u"abc"},
        Limit{"RemoveLengthZero", [](auto& b) { b.Remove(0, 0); }, 0, u"abc"},
        Limit{"RemoveLengthSize", [](auto& b) { b.Remove(0, 3); }, 0, u""},
        Limit{"RemoveLengthSizePlusOne", [](auto& b) { b.Remove(0, 4); }, 9, u"abc"},
        Limit{"RemoveRestFromOne", [](auto& b) { b.Remove(1, 2); }, 0, u"a"},
        Limit{"RemoveLengthHalfMinusOne", [](auto& b) { b.Remove(0, kHalf - 1); }, 9, u"abc"},
        Limit{"RemoveLengthHalf", [](auto& b) { b.Remove(0, kHalf); }, 6, u"abc"},
        Limit{"RemoveLengthInt32MaxAtZero", [](auto& b) { b.Remove(0, kInt32Max); }, 6, u"abc"},
        Limit{"RemoveLengthInt32MaxAtOne", [](auto& b) { b.Remove(1, kInt32Max); }, 6, u"abc"},
        Limit{"RemoveLengthLongMaxAtZero", [](auto& b) { b.Remove(0, kLongMax); }, 6, u"abc"},
        Limit{"RemoveLengthLongMaxAtOne", [](auto& b) { b.Remove(1, kLongMax); }, 6, u"abc"},
        Limit{"RemoveBothLongMax", [](auto& b) { b.Remove(kLongMax, kLongMax); }, 6, u"abc"},
        Limit{"FindStartLongMin", [](auto& b) { EXPECT_EQ(b.Find(u"c", kLongMin), 3); }, 0, u"abc"},
        Limit{"FindStartLongMax", [](auto& b) { EXPECT_EQ(b.Find(u"c", kLongMax), 0); }, 0, u"abc"}),
    [](const ::testing::TestParamInfo<Limit>& info) { return std::string(info.param.name); });

// A chunk that cannot grow the buffer must never be taken: from an empty builder the first
// append is where a bad chunk size would write past the end.
TEST(Builder, RejectedChunkSizeKeepsGrowthWorking) {
  // Each value is rejected on a fresh builder. The first append still gets the default 8192
  // capacity, so the rejected size was never stored.
  for (long characters : {kLongMax, kLongMin, kInt32Max, kHalf, 0L, -1L}) {
    cArmadorTexto b;
    EXPECT_THROW(b.ChunkSize(characters), vb::VbError) << characters;
    b.Append(u"abc");
    EXPECT_EQ(b.Capacity(), 8192) << characters;
    EXPECT_EQ(json::ToUtf8(b.toString()), "abc");
  }
}

// The largest chunk size is taken, but growing by it leaves 32 bits: an overflow, not a
// buffer smaller than the text.
TEST(Builder, GrowthBeyondThirtyTwoBitsIsAnOverflow) {
  // Capacity is 4 with "abc". The accepted chunk kHalf-1 would grow it to kHalf+3 characters,
  // whose 2^31+6 bytes leave 32 bits. The append therefore raises 6 and leaves the text and the
  // capacity of 4 untouched.
  cArmadorTexto b;
  b.ChunkSize(4);
  b.Append(u"abc");
  b.ChunkSize(kHalf - 1);
  EXPECT_EQ(b.ChunkSize(), kHalf - 1);
  EXPECT_EQ(RaisedBy([](auto& x) { x.Append(u"0123456789"); }, b), 6);
  EXPECT_EQ(json::ToUtf8(b.toString()), "abc");
  EXPECT_EQ(b.Capacity(), 4);
}

TEST(Builder, ChunkSizeReadsBackInCharacters) {
  cArmadorTexto b;
  // The default is 8192 characters, matching the capacity after a first append.
  EXPECT_EQ(b.ChunkSize(), 8192);
  b.ChunkSize(100);
  EXPECT_EQ(b.ChunkSize(), 100);
}

// Find returns a 1-based position, or 0 when there is no match.
TEST(Builder, FindReportsOnlyMatchesInsideTheText) {
  cArmadorTexto b;
  b.Append(u"abc");
  EXPECT_EQ(b.Find(u"c"), 3);  // a match at the last character counts
  EXPECT_EQ(b.Find(u"bc"), 2);
  EXPECT_EQ(b.Find(u"cd"), 0);
  EXPECT_EQ(b.Find(u" "), 0);  // the blank spare room is not text

  // Removing "x" shortens the length without clearing its slot; Find must stop at Length and not
  // match it.
  cArmadorTexto stale;
  stale.Append(u"abcx");
  stale.Remove(3, 1);  // "x" stays behind in the spare room
  EXPECT_EQ(stale.Find(u"bcx"), 0);
  EXPECT_EQ(stale.Find(u"x"), 0);
}

// Searching "abcABC" from 3 in binary mode sees only "cABC", so lower-case "bc" is missing. Text
// compare matches "BC" at 5. "ÁB" does not match "AB", because the accent still counts under text
// compare. A start of 7 lies past the six characters and returns 0.
TEST(Builder, FindStartAndMode) {
  cArmadorTexto b;
  b.Append(u"abcABC");
  EXPECT_EQ(b.Find(u"bc", 3), 0);
  EXPECT_EQ(b.Find(u"bc", 3, json::vbTextCompare), 5);
  EXPECT_EQ(b.Find(u"BC", 0), 5);  // a start below 1 searches from the first character
  EXPECT_EQ(b.Find(u"ÁB", 1, json::vbTextCompare), 0);
  EXPECT_EQ(b.Find(u"a", 7), 0);
  // Text compare folds case for accented letters too. "año " is four characters long, so "ÑANDÚ"
  // starts at 5.
  cArmadorTexto accents;
  accents.Append(u"año ÑANDÚ");
  EXPECT_EQ(accents.Find(u"ñandú", 1, json::vbTextCompare), 5);
}

}  // namespace
