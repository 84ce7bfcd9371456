/*
 * Checks the JSON reader through a table of inputs plus a few separate tests. Every check parses
 * with AnalizarJson, compares the tree's canonical text from Dump, and then reads
 * ObtenerErroresJson, which holds only the error lines of the latest parse. Expected error texts
 * name runtime errors by number, and Expand turns these into the runtime's own wording. The
 * separate tests cover surrogate pairs, positions counted in UTF-16 units, regional settings, the
 * nesting limit kMaxDepth and the cap on error text.
 */
#include "json/json_parser.h"

#include <gtest/gtest.h>

#include <string>

#include "dump.h"
#include "outside/runtime/Regional.h"
#include "outside/runtime/VbError.h"

namespace {

using json::AnalizarJson;
using json::ObtenerErroresJson;
using json::testing::Dump;

// "{13}" in an expected text stands for the runtime's description of error 13.
std::string Expand(std::string s) {
  // Only the tags {6}, {13} and {457} are replaced, so the braces that the error texts quote from
  // JSON input stay untouched.
  for (long n : {6L, 13L, 457L}) {
    const std::string tag = "{" + std::to_string(n) + "}";
    for (size_t at; (at = s.find(tag)) != std::string::npos;) s.replace(at, tag.size(), vb::ErrorText(n));
  }
  return s;
}

// The name becomes the gtest parameter name, so it must be unique and made only of letters, digits
// or underscores; an empty errors text means the parse must report nothing.
struct Case {
  const char* name;
  std::string input;
  std::string dump;
  std::string errors;
};

class ParseTable : public ::testing::TestWithParam<Case> {};

TEST_P(ParseTable, DumpAndErrors) {
  const Case& c = GetParam();
  const vb::Variant result = AnalizarJson(c.input);
  EXPECT_EQ(Dump(result), c.dump) << c.input;
  // The error text must be read after the parse, since each parse replaces what the previous one
  // left.
  EXPECT_EQ(ObtenerErroresJson(), Expand(c.errors)) << c.input;
}

// Each error line ends with CR LF.
const std::string NL = "\r\n";

// In the expected errors, text quoted after "Missing" is at most the last 20 characters of the
// input: in MissingBraceQuotesLast20, `":"klmnopqrstuvwxyz"` is 3 + 16 + 1 = 20 characters, while
// shorter inputs are quoted whole.
INSTANTIATE_TEST_SUITE_P(
    Json, ParseTable,
    ::testing::Values(
        // Top level
        Case{"EmptyText", "", "E", "Invalid JSON"},
        Case{"BlanksOnly", "   \r\n\t", "E", "Invalid JSON"},
        Case{"BareNumber", "42", "E", "Invalid JSON"},
        Case{"EmptyContainers", "{ }", "{}", ""},
        Case{"EmptyArray", "[]", "[]", ""},
        Case{"TrailingTextIgnored", R"({"a":1} trailing)", "{a:D1}", ""},
        Case{"Nested", R"({"a":{"b":[1,{"c":null}]},"d":false,"e":true})", "{a:{b:[D1,{c:N}]},d:F,e:T}", ""},
        // Layout: comments, parentheses, lone slashes and stars, missing commas
        Case{"CommentsAndParentheses", "/*c*/ // x\r\n ( {'a' : 1} )", "{a:D1}", ""},
        Case{"LoneSlashAndStarAreBlanks", "[1 / 2 * 3]", "[D1,D2,D3]", ""},
        Case{"ParenthesesAroundElements", "[(1),(2)]", "[D1,D2]", ""},
        Case{"MissingCommaBetweenMembers", R"({"a":1 "b":2})", "{a:D1,b:D2}", ""},
        Case{"MissingCommaBetweenElements", R"(["x" "y"])", R"(["x","y"])", ""},
        // Comment quirks a rewrite must keep: "**/" does not close, "*/" opens a line comment,
        // "**" opens a block, a single "/" ends a line comment.
        Case{"StarStarSlashDoesNotClose", R"(/* x **/ {"a":1})", "E", "Invalid JSON"},
        Case{"StarSlashOpensLineComment", "*/ [1]\n[2]", "[D2]", ""},
        Case{"StarStarOpensBlock", "** [1] */ [2]", "[D2]", ""},
        Case{"SlashEndsLineComment", "// a/b [1]", "E", "Invalid JSON"},
        // Strings
        Case{"SingleQuotedWithBothQuotes", R"({'s':'he said \"hi\" and \'yo\''})",
             R"({s:"he said \"hi\" and 'yo'"})", ""},
        Case{"OtherQuoteIsOrdinaryInString", R"(["it's", 'say "x"'])", R"(["it's","say \"x\""])", ""},
        Case{"Escapes", R"(["\/\\\b\f\n\r\t"])", R"(["/\\\u0008\u000C\u000A\u000D\u0009"])", ""},
        Case{"UnknownEscapeKeepsLetter", R"(["a\qb"])", R"(["aqb"])", ""},
        Case{"UnicodeEscapes", R"(["\u00e9","\uD83D\uDE00","\uFFFF","\u41zz","\uZZZZ"])",
             R"(["\u00E9","\uD83D\uDE00","\uFFFF","A","\u0000"])", ""},
        // A surrogate half without its partner is no character: it reads as U+FFFD, in values
        // and in keys, so the UTF-8 handed out is always valid.
        Case{"LoneSurrogateBecomesReplacement", R"(["\uD800x","x\uDC00","\uDC00\uD800","\uDBFF"])",
             R"(["\uFFFDx","x\uFFFD","\uFFFD\uFFFD","\uFFFD"])", ""},
        Case{"LoneSurrogateInKey", "{\"a\xED\xA0\x80\":1}", "{a\xEF\xBF\xBD:D1}", ""},
        Case{"LoneSurrogateInRawText", "[\"a\xED\xA0\x80\"]", R"(["a\uFFFD"])", ""},
        // "\u" always skips four characters, even a closing quote: the rest is misread.
        Case{"ShortUnicodeEatsFour", R"({"a":"\u41","b":1})", R"({a:"A",b:1}:E})",
             R"(Missing '}': {"a":"\u41","b":1})" + NL},
        Case{"UnterminatedString", R"({"a":"abc)", R"({a:"abc"})", R"(Missing '}': {"a":"abc)" + NL},
        Case{"BackslashAtEnd", R"(["a\)", R"(["a"])", R"(Missing ']': ["a\)" + NL},
        // Keys
        Case{"DuplicateKeyStopsObject", R"({"a":1,"a":2,"b":3})", "{a:D1}", "{457}: a" + NL},
        Case{"KeysAreCaseSensitive", R"({"A":1,"a":2})", "{A:D1,a:D2}", ""},
        Case{"BlankDroppedFromQuotedKey", R"({"a b":1})", "{ab:D1}", ""},
        Case{"BareKey", "{abc:1}", "{abc:D1}", ""},
        Case{"ColonInsideQuotedKey", R"({"a:b":1})", "{a:b:D1}", ""},
        Case{"OtherQuoteInsideQuotedKey", R"({"it's": 1, 'say "x"': 2})", R"({it's:D1,say"x":D2})", ""},
        Case{"KeyWithoutColon", R"({"a" 1})", "{a:D1}", "Invalid Key at position 6 : a" + NL},
        Case{"EscapeNotDecodedInKey", R"({"a\"b":1})", "{}",
             R"(Invalid Key at position 6 : a\)" + NL + R"({13}: a\)" + NL},
        // Ends of text
        Case{"ObjectNumberRunsIntoEnd", R"({"a":1)", "{a:E}", R"(Missing '}': {"a":1)" + NL},
        Case{"ArrayNumberRunsIntoEnd", "[1", "[E]", "Missing ']': [1" + NL},
        Case{"MissingBraceQuotesLast20", R"({"abcdefghij":"klmnopqrstuvwxyz")",
             R"({abcdefghij:"klmnopqrstuvwxyz"})", R"(Missing '}': ":"klmnopqrstuvwxyz")" + NL},
        Case{"TrailingCommaInObject", R"({"a":1,})", "{a:D1,}:E}", R"(Missing '}': {"a":1,})" + NL},
        Case{"TrailingCommaInArray", "[1,]", "[D1]", "{13}: ]" + NL},
        // Literals
        Case{"BadBooleanInObject", R"({"a": tru})", "{a:F,tru}:E}",
             "Invalid Boolean at position 7 : tru}" + NL + R"(Missing '}': {"a": tru})" + NL},
        Case{"BadBooleanInArrayEnds", "[tru]", "[]", "Invalid Boolean at position 2 : tru]" + NL},
        Case{"BadNullInArrayEnds", "[1, nul, 2]", "[D1]", "Invalid null value at position 5 : nul, 2]" + NL},
        Case{"BadNullInObjectInArray", R"([{"a":nul}, 2])", R"([{a:E,nul},2]:E}])",
             R"(Invalid null value at position 7 : nul}, 2])" + NL + R"(Missing '}': [{"a":nul}, 2])" + NL +
                 R"(Missing ']': [{"a":nul}, 2])" + NL},
        Case{"CapitalTrueIsANumber", R"({"a": True})", "{}", "{13}: a" + NL},
        // Numbers
        Case{"Decimal", "[1.5]", "[D1.5]", ""},
        Case{"Exponent", "[-1e3,1E+2,2e-3]", "[D-1000,D100,D0.002]", ""},
        Case{"LeadingPointAndZeros", "[.5,00012,-0]", "[D0.5,D12,D0]", ""},
        Case{"DecimalMaximum", "[79228162514264337593543950335]", "[D79228162514264337593543950335]", ""},
        Case{"DecimalBeyondMaximum", "[79228162514264337593543950336]", "[]", "{6}: ]" + NL},
        Case{"ExponentOverflow", "[1e29]", "[]", "{6}: ]" + NL},
        Case{"HugeExponentOfZero", "[0e99999999999]", "[D0]", ""},
        Case{"RoundsToTwentyEightPlaces", "[0.12345678901234567890123456785]",
             "[D0.1234567890123456789012345678]", ""},
        Case{"TinyIsZero", "[1e-40]", "[D0]", ""},
        Case{"TinyRoundsUp", "[0.00000000000000000000000000006]", "[D0.0000000000000000000000000001]", ""},
        Case{"SignInsideNumber", "[1-2]", "[]", "{13}: ]" + NL},
        Case{"SignAlone", "[+]", "[]", "{13}: ]" + NL},
        Case{"TwoPoints", "[1.2.3,4]", "[]", "{13}: ,4]" + NL},
        Case{"ExponentWithoutDigits", "[1e]", "[]", "{13}: ]" + NL},
        Case{"UnexpectedCharacter", R"({"a":x})", "{}", "{13}: a" + NL}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// Collections are indexed from 1; the escaped pair comes out as a single four-byte UTF-8 sequence,
// and raw UTF-8 text passes through unchanged.
TEST(JsonParser, SurrogatePairBecomesOneCharacter) {
  const vb::Variant r = AnalizarJson(R"(["\uD83D\uDE00", "é"])");
  const auto list = r.toCollection();
  EXPECT_EQ(*list->Item(1).get<std::string>(), "\xF0\x9F\x98\x80");
  EXPECT_EQ(*list->Item(2).get<std::string>(), "é");
}

// Positions are 1-based: '[' is 1, the quote 2, the emoji 3 and 4, the quote 5, the comma 6, the
// space 7, and 't' 8.
TEST(JsonParser, PositionsCountUtf16Units) {
  // The emoji is two code units, so the bad literal sits at position 8, not 7.
  AnalizarJson("[\"\xF0\x9F\x98\x80\", tru]");
  EXPECT_EQ(ObtenerErroresJson(), "Invalid Boolean at position 8 : tru]\r\n");
}

// Even with ',' as the regional decimal separator and '.' for thousands, '.' is still read as the
// decimal point; the saved setting is restored straight after the parse so later tests see the
// defaults.
TEST(JsonParser, NumbersIgnoreRegionalSeparators) {
  const sys::Regional saved = sys::Regional::current();
  sys::Regional comma = saved;
  comma.decimal = ',';
  comma.thousands = '.';
  sys::Regional::set(comma);
  const vb::Variant r = AnalizarJson("[1.5, 1234.25]");
  sys::Regional::set(saved);
  EXPECT_EQ(Dump(r), "[D1.5,D1234.25]");
  EXPECT_EQ(ObtenerErroresJson(), "");
}

// A clean parse empties the error text left over from a failed one.
TEST(JsonParser, ErrorsAreEmptiedByTheNextParse) {
  AnalizarJson("[tru]");
  EXPECT_NE(ObtenerErroresJson(), "");
  AnalizarJson("[true]");
  EXPECT_EQ(ObtenerErroresJson(), "");
}

// Levels 1 to 512 are accepted, and the 513th '[' stops the parse at position 513; the message
// quotes the 20 characters from there on.
TEST(JsonParser, DeepArraysStopWithAMessage) {
  const std::string text(100000, '[');
  const vb::Variant r = AnalizarJson(text);
  EXPECT_EQ(ObtenerErroresJson(), "Nesting too deep at position 513 : " + std::string(20, '[') + "\r\n");
  // The 512 levels read so far are kept.
  int depth = 0;
  // Descends through the first element of each level; the innermost list is empty, so an Empty
  // variant ends the walk after counting every collection level.
  for (vb::Variant v = r; v.isCollection(); ++depth) {
    const auto list = v.toCollection();
    v = list->Count() ? list->Item(1) : vb::Variant();
  }
  EXPECT_EQ(depth, json::JsonParser::kMaxDepth);
}

// Each `{"a":` is 5 characters, so the 513th object starts at 512 * 5 + 1 = 2561, and the 20
// quoted characters are four of those openings; the outer objects read so far are kept.
TEST(JsonParser, DeepObjectsStopWithAMessage) {
  std::string text;
  for (int i = 0; i < 20000; ++i) text += R"({"a":)";
  const vb::Variant r = AnalizarJson(text);
  EXPECT_EQ(ObtenerErroresJson(),
            R"(Nesting too deep at position 2561 : {"a":{"a":{"a":{"a":)"
            "\r\n");
  EXPECT_TRUE(r.isDictionary());
}

// The limit is inclusive: exactly kMaxDepth nested arrays, closed properly, parse without any
// error.
TEST(JsonParser, ExactlyTheDeepestLevelIsAccepted) {
  const int n = json::JsonParser::kMaxDepth;
  const vb::Variant r = AnalizarJson(std::string(n, '[') + std::string(n, ']'));
  EXPECT_EQ(ObtenerErroresJson(), "");
  EXPECT_TRUE(r.isCollection());
}

TEST(JsonParser, ManyBadLiteralsKeepTheErrorTextBounded) {
  // Each bad literal inside an object quotes the whole rest of the text.
  std::string text = "{";
  // The first bad literal, in `{"k0":t`, sits at position 7; the text must stay under twice
  // kMaxErrorText and end with a "Too many errors" line instead of growing with every key.
  for (int i = 0; i < 20000; ++i) text += "\"k" + std::to_string(i) + "\":t,";
  AnalizarJson(text);
  const std::string errors = ObtenerErroresJson();
  EXPECT_LT(errors.size(), 2u * json::JsonParser::kMaxErrorText);
  EXPECT_EQ(errors.rfind("Invalid Boolean at position 7 : t,", 0), 0u);
  EXPECT_NE(errors.find("Too many errors at position "), std::string::npos);
}

}  // namespace
