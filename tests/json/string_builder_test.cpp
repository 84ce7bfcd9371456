#include "json/string_builder.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "json/utf16.h"
#include "outside/runtime/VbError.h"

namespace {

using json::cArmadorTexto;

struct Op {
  const char* name;
  std::function<void(cArmadorTexto&)> setup;  // not expected to fail
  std::function<void(cArmadorTexto&)> op;     // the operation under test
  long error;                                 // error number op raises, 0 for none
  std::u16string text;                        // text afterwards
  long capacity;                              // Capacity afterwards, -1 to skip
};

void Abc(cArmadorTexto& b) { b.Append(u"abc"); }
void Nothing(cArmadorTexto&) {}

class BuilderTable : public ::testing::TestWithParam<Op> {};

TEST_P(BuilderTable, Operation) {
  const Op& c = GetParam();
  cArmadorTexto b;
  c.setup(b);
  long raised = 0;
  try {
    c.op(b);
  } catch (const vb::VbError& e) {
    raised = e.number();
  }
  EXPECT_EQ(raised, c.error);
  EXPECT_EQ(json::ToUtf8(b.toString()), json::ToUtf8(c.text));
  EXPECT_EQ(b.Length(), static_cast<long>(c.text.size()));
  if (c.capacity >= 0) {
    EXPECT_EQ(b.Capacity(), c.capacity);
  }
  EXPECT_LE(b.Length(), b.Capacity());
}

const std::u16string k20000(20000, u'x');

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

TEST(Builder, ChunkSizeReadsBackInCharacters) {
  cArmadorTexto b;
  EXPECT_EQ(b.ChunkSize(), 8192);
  b.ChunkSize(100);
  EXPECT_EQ(b.ChunkSize(), 100);
}

TEST(Builder, FindReportsOnlyMatchesInsideTheText) {
  cArmadorTexto b;
  b.Append(u"abc");
  EXPECT_EQ(b.Find(u"c"), 3);  // a match at the last character counts
  EXPECT_EQ(b.Find(u"bc"), 2);
  EXPECT_EQ(b.Find(u"cd"), 0);
  EXPECT_EQ(b.Find(u" "), 0);  // the blank spare room is not text

  cArmadorTexto stale;
  stale.Append(u"abcx");
  stale.Remove(3, 1);  // "x" stays behind in the spare room
  EXPECT_EQ(stale.Find(u"bcx"), 0);
  EXPECT_EQ(stale.Find(u"x"), 0);
}

TEST(Builder, FindStartAndMode) {
  cArmadorTexto b;
  b.Append(u"abcABC");
  EXPECT_EQ(b.Find(u"bc", 3), 0);
  EXPECT_EQ(b.Find(u"bc", 3, json::vbTextCompare), 5);
  EXPECT_EQ(b.Find(u"BC", 0), 5);  // a start below 1 searches from the first character
  EXPECT_EQ(b.Find(u"ÁB", 1, json::vbTextCompare), 0);
  EXPECT_EQ(b.Find(u"a", 7), 0);
  cArmadorTexto accents;
  accents.Append(u"año ÑANDÚ");
  EXPECT_EQ(accents.Find(u"ñandú", 1, json::vbTextCompare), 5);
}

}  // namespace
