// T-SQL text read into tokens: where literals, comments and names end, words of Windows-1252
// letters, parenthesis depth; the quick reader of literals, comments and names agrees with the
// whole one on any text.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "outside/data/SqlTokens.h"
#include "tests/support/Semilla.h"

namespace {

using ado::sql::Token;
using ado::sql::TokenKind;

// Each token as "kind:text".
std::vector<std::string> Leer(const std::string& sql) {
  // The array is indexed by the numeric value of TokenKind, so its entries must stay in the same
  // order as the enum's kinds.
  static const char* const nombres[] = {"blank", "line", "block", "word", "number", "literal",
                                        "bracket", "quoted", "open", "close", "punct"};
  std::vector<std::string> v;
  // Blank tokens are dropped, so the expected lists below show no whitespace between tokens.
  for (const Token& t : ado::sql::Tokenize(sql))
    if (t.kind != TokenKind::Blank)
      v.push_back(std::string(nombres[static_cast<int>(t.kind)]) + ":" + std::string(ado::sql::TextOf(sql, t)));
  return v;
}

TEST(SqlTokens, LiteralsCommentsNamesAndWords) {
  const struct {
    std::string sql;
    std::vector<std::string> tokens;
  } casos[] = {
      {"SELECT 'it''s -- no' FROM T", {"word:SELECT", "literal:'it''s -- no'", "word:FROM", "word:T"}},
      {"N'x' + n'y'", {"literal:N'x'", "punct:+", "literal:n'y'"}},
      {"AN'x'", {"word:AN", "literal:'x'"}},
      {"1N'x'", {"number:1", "literal:N'x'"}},
      {"a -- it's\r\nb", {"word:a", "line:-- it's", "word:b"}},
      {"a /* ' [ */ b", {"word:a", "block:/* ' [ */", "word:b"}},
      {"[a ]] ' b] \"c \"\" ' d\"", {"bracket:[a ]] ' b]", "quoted:\"c \"\" ' d\""}},
      {"A\xc3\x91O T\xc3\x81\x42LA caf\xc3\xa9 \xc5\xa0\xc5\x93", {"word:A\xc3\x91O", "word:T\xc3\x81\x42LA", "word:caf\xc3\xa9",
                                                             "word:\xc5\xa0\xc5\x93"}},
      {"@p #t $x a$b _c", {"word:@p", "word:#t", "punct:$", "word:x", "word:a$b", "word:_c"}},
      {"x\xc2\xbfy\xe2\x80\x9cz", {"word:x", "punct:\xc2\xbf", "word:y", "punct:\xe2\x80\x9c", "word:z"}},
      {"1.5e-3 0x1F .5", {"number:1.5e-3", "number:0x1F", "number:.5"}},
      {"a<>b!=c<=d", {"word:a", "punct:<>", "word:b", "punct:!=", "word:c", "punct:<=", "word:d"}},
      {"'open", {"literal:'open"}},
      {"/* open", {"block:/* open"}},
  };
  // The SQL text is streamed into the failure message, so a failing case names its input.
  for (const auto& c : casos) EXPECT_EQ(Leer(c.sql), c.tokens) << c.sql;
  // An unterminated literal runs to the end of the text and comes back as the last token with
  // closed set to false.
  auto v = ado::sql::Tokenize("'a");
  EXPECT_FALSE(v.back().closed);
  // Inside brackets, "]]" stands for one "]", so "[a]]" never reaches a closing bracket.
  v = ado::sql::Tokenize("[a]]");
  EXPECT_FALSE(v.back().closed);
  // NameText drops the brackets and unescapes the doubled bracket: "[a]]b]" gives "a]b".
  EXPECT_EQ(ado::sql::NameText("[a]]b]", ado::sql::Tokenize("[a]]b]")[0]), "a]b");
}

// A parenthesis carries the depth outside it and the tokens between a pair are one deeper; for
// example, the inner "(" is at 1, "c" at 2 and its ")" back at 1. The ")" inside the literal does
// not change the depth.
TEST(SqlTokens, ParenthesisDepth) {
  const std::string sql = "a (b (c) ')' d) e";
  std::vector<std::pair<std::string, int>> v;
  for (const Token& t : ado::sql::Tokenize(sql))
    if (t.kind != TokenKind::Blank) v.push_back({std::string(ado::sql::TextOf(sql, t)), t.depth});
  const std::vector<std::pair<std::string, int>> esperado = {{"a", 0}, {"(", 0}, {"b", 1}, {"(", 1}, {"c", 2},
                                                            {")", 1}, {"')'", 1}, {"d", 1}, {")", 0}, {"e", 0}};
  EXPECT_EQ(v, esperado);
}

TEST(SqlTokens, ClauseAtTheTopLevelOnly) {
  const struct {
    const char* sql;
    bool hay;
  } casos[] = {
      {"SELECT A FROM T ORDER BY A", true},
      {"SELECT A FROM T order\t/* x */ by A", true},
      {"SELECT A FROM T /* ORDER BY A */", false},
      {"SELECT A FROM T -- ORDER BY A", false},
      {"SELECT A FROM T WHERE B = 'ORDER BY'", false},
      {"SELECT [ORDER BY] FROM T", false},
      {"SELECT (SELECT TOP 1 B FROM U ORDER BY B) FROM T", false},
      {"SELECT A FROM T ORDERBY", false},
  };
  for (const auto& c : casos) {
    const std::string sql = c.sql;
    // FindClause returns a position or npos. These cases expect a match only for the two words at
    // depth zero outside comments, literals and bracket names, with blanks or comments allowed
    // between them.
    EXPECT_EQ(ado::sql::FindClause(sql, ado::sql::Tokenize(sql), "ORDER", "BY") != std::string::npos, c.hay) << sql;
  }
}

// The tokens cover the text exactly, and the quick reader finds the same literals, comments
// and names as the whole one.
void CompararLectores(const std::string& s) {
  std::vector<Token> enteros, rapidos;
  // Each token must begin where the previous one ended, and the last must end at the text's size,
  // so the tokens leave no gap and no overlap.
  size_t fin = 0;
  for (const Token& t : ado::sql::Tokenize(s)) {
    ASSERT_EQ(t.begin, fin) << s;
    fin = t.end;
    // Only these five kinds are kept, because the count check below compares them one for one with
    // what ScanOpaque reports.
    if (t.kind == TokenKind::Literal || t.kind == TokenKind::LineComment || t.kind == TokenKind::BlockComment ||
        t.kind == TokenKind::BracketName || t.kind == TokenKind::QuotedName)
      enteros.push_back(t);
  }
  ASSERT_EQ(fin, s.size()) << s;
  // The callback collects the tokens in the order ScanOpaque finds them, which is the order the
  // index comparison below assumes.
  ado::sql::ScanOpaque(s, [&](const Token& t) { rapidos.push_back(t); });
  ASSERT_EQ(rapidos.size(), enteros.size()) << s;
  for (size_t k = 0; k < enteros.size(); ++k) {
    EXPECT_EQ(rapidos[k].begin, enteros[k].begin) << s;
    EXPECT_EQ(rapidos[k].end, enteros[k].end) << s;
    EXPECT_EQ(rapidos[k].kind, enteros[k].kind) << s;
    EXPECT_EQ(rapidos[k].national, enteros[k].national) << s;
    EXPECT_EQ(rapidos[k].closed, enteros[k].closed) << s;
  }
}

// An N before an apostrophe opens a national literal only where it starts a token: after a
// number (an exponent's sign included), inside a word, or as a word of its own.
TEST(SqlTokens, QuickReaderKnowsWhereAnNStartsAToken) {
  for (const char* s : {"1N'x'", "AN'x'", "1.5N'x'", "0x1FN'x'", "1e-0xN'x'", "1E+0xN'x'", "1e-5N'x'", "1e-N'x'",
                        "ae-0xN'x'", "a-0xN'x'", "$0xN'x'", "1e-1e-0xN'x'", "\xc3\x91" "0xN'x'"}) {
    // The trace labels every failure inside CompararLectores with the text being read.
    SCOPED_TRACE(s);
    CompararLectores(s);
  }
}

// The same on random texts.
TEST(SqlTokens, QuickReaderAgreesWithTheWholeOne) {
  const unsigned seed = soporte::Semilla();
  // The seed is printed with any failure, so the same random texts can be built again.
  SCOPED_TRACE(soporte::TextoSemilla(seed));
  std::mt19937 g(seed);
  const std::vector<std::string> trozos = {"'", "''", "N'", "n", "N", "[", "]", "]]", "\"", "--", "-", "/*", "*/", "/",
                                           "*", "\r\n", " ", "a", "1", "1e", "0x", ".", "$", "@", "\xc3\x91",
                                           "\xe2\x80\x9c", "(", ")", "<>", "SELECT", "+", "E"};
  // The loop stops after the first failing text, so one fault does not flood the output.
  for (int i = 0; i < 3000 && !HasFailure(); ++i) {
    std::string s;
    // Each text joins between 1 and 20 random pieces. The pieces are openers, closers, halves of
    // comment markers, exponents and multi-byte letters, so their boundaries fall in awkward
    // places for both readers.
    for (int k = 1 + static_cast<int>(g() % 20); k > 0; --k) s += trozos[g() % trozos.size()];
    CompararLectores(s);
  }
}

}  // namespace
