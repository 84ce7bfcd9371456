/*
 * Table-driven tests for cGuionJson::Eval, which runs a JSON script and returns the text its
 * commands produce. Each Script row gives a script, the input box answers to queue, the expected
 * output and the dialogs expected to appear. The test installs a ScriptedDialogs through a
 * DialogsOverride scope, so prompts are recorded and answered from the queue instead of being
 * shown. It then checks the output, the recorded dialogs and that Anidamiento() is back at zero.
 * Separate tests cover both regional decimal separators, variables kept across Eval calls on one
 * instance, and the nesting count after an exception thrown from a dialog.
 */
#include "json/script_evaluator.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "outside/runtime/Dialogs.h"
#include "outside/runtime/Regional.h"
#include "outside/runtime/VbError.h"

namespace {

using json::cGuionJson;

// One table row; `name` becomes the generated test name, so it must be a valid gtest identifier
// and unique in the table.
struct Script {
  const char* name;
  std::string script;
  std::vector<std::string> answers;  // input box answers, in order
  std::string output;
  std::vector<std::string> shown;    // "kind|prompt|title|style"
};

// Flattens each recorded dialog into the "kind|prompt|title|style" form of Script::shown, with the
// style as a decimal number, so a row can compare the whole sequence with one EXPECT_EQ. For
// example, an alert with message "hola" and title "T" becomes "MsgBox|hola|T|64".
std::vector<std::string> Shown(const ui::ScriptedDialogs& d) {
  std::vector<std::string> out;
  for (const auto& s : d.shown) out.push_back(s.kind + "|" + s.prompt + "|" + s.title + "|" + std::to_string(s.style));
  return out;
}

class ScriptTable : public ::testing::TestWithParam<Script> {};

TEST_P(ScriptTable, Output) {
  const Script& c = GetParam();
  auto dialogs = std::make_shared<ui::ScriptedDialogs>();
  // Answers are queued before the scope opens. With none queued, as in InputCancelled, the input
  // command adds nothing and only the "." after it reaches the output.
  for (const auto& a : c.answers) dialogs->texts.push_back(a);
  // The scope lasts to the end of the test body, so Eval and the dialog check below both see the
  // scripted dialogs.
  ui::DialogsOverride scope(dialogs);
  cGuionJson guion;
  EXPECT_EQ(guion.Eval(c.script), c.output) << c.script;
  EXPECT_EQ(Shown(*dialogs), c.shown) << c.script;
  // The nesting counter must return to zero after every evaluation, including rows cut off at the
  // nesting limit.
  EXPECT_EQ(guion.Anidamiento(), 0);
}

// Wraps `inner` in `levels` pairs of array brackets; Nested(2, "\"x\"") gives [["x"]].
std::string Nested(int levels, const std::string& inner) {
  return std::string(levels, '[') + inner + std::string(levels, ']');
}

// The text Eval emits in place of content nested one level too deep.
const std::string kNesting = "ERROR: Nesting level exceeded.";

// Unknown command names become upper-case placeholders with their parameters joined by commas.
// Every key of an object runs in order, so "return","x","RETURN" gives a<%X(b)%>c. Commands given
// the wrong kind of value produce nothing and never throw. The limit lies between 41 and 42
// levels. In OuterLevelsComplete, each of the two texts at the 42nd level yields the message on
// its own, while the outer array still emits "a" and "b".
INSTANTIATE_TEST_SUITE_P(
    Guion, ScriptTable,
    ::testing::Values(
        Script{"TextsAndNull", R"(["a",null,"b"])", {}, "anullb", {}},
        Script{"BooleansAndNumbers", "[true,false,1.5,-2,1e3]", {}, "truefalse1.5-21000", {}},
        Script{"SetThenGet", R"([{"set":{"name":"x","value":"1"}},{"get":{"name":"x"}}])", {}, "1", {}},
        Script{"GetUnsetGivesDefault", R"([{"get":{"name":"y","default":"d"}}])", {}, "d", {}},
        Script{"SetEvaluatesValue", R"([{"set":{"name":"x","value":{"return":"v"}}},{"get":{"name":"x"}}])", {},
               "v", {}},
        Script{"VariablesKeyedByText", R"([{"set":{"name":1,"value":"v"}},{"get":{"name":"1"}}])", {}, "v", {}},
        Script{"SwitchNoMatchGivesDefault",
               R"([{"switch":{"default":"D","case":"z","items":[{"case":"a","return":"A"}]}}])", {}, "D", {}},
        Script{"SwitchMatchIgnoresCase",
               R"([{"switch":{"default":"D","case":"B","items":[{"case":"a","return":"A"},{"case":"b","return":{"return":"X"}},{"case":"B","return":"Y"}]}}])",
               {}, "X", {}},
        Script{"IfComparesTexts", R"([{"if":{"value1":"10","value2":"9","type":"gt","true":"Y","false":"N"}}])", {},
               "N", {}},
        Script{"IfEqIgnoresCase", R"([{"if":{"value1":"Abc","value2":"aBC","type":"EQ","true":"Y","false":"N"}}])",
               {}, "Y", {}},
        Script{"IfOrderTypes",
               R"([{"if":{"value1":"a","value2":"b","type":"lt","true":"1","false":"0"}},
                   {"if":{"value1":"b","value2":"b","type":"gte","true":"1","false":"0"}},
                   {"if":{"value1":"b","value2":"a","type":"lte","true":"1","false":"0"}},
                   {"if":{"value1":"a","value2":"a","type":"ne","true":"1","false":"0"}}])",
               {}, "1100", {}},
        Script{"OnlyChosenBranchRuns",
               R"([{"if":{"value1":"a","value2":"a","type":"eq","true":"T","false":{"input":{"prompt":"p"}}}}])", {},
               "T", {}},
        Script{"Placeholder", R"([{"foo":{"a":1,"b":2.5}},{"Bar":"x y"},{"baz":null}])", {},
               "<%FOO(1,2.5)%><%BAR(x y)%><%BAZ()%>", {}},
        Script{"KeysConcatenateInOrder", R"([{"return":"a","x":"b","RETURN":"c"}])", {}, "a<%X(b)%>c", {}},
        Script{"ReturnIsNotEvaluated", R"([{"return":1.5},{"return":{"get":{"name":"x"}}},{"return":true}])", {},
               "1.5True", {}},
        Script{"Alert", R"([{"alert":{"message":"hola","title":"T"}},"z"])", {}, "z", {"MsgBox|hola|T|64"}},
        Script{"InputAnswered", R"([{"input":{"prompt":"Nombre","title":"T","default":"d"}}])", {"Ana"}, "Ana",
               {"InputBox|Nombre|T|0"}},
        Script{"InputCancelled", R"([{"input":{"prompt":"Nombre"}},"."])", {}, ".", {"InputBox|Nombre||0"}},
        Script{"TextValueIsFirstParameter", R"([{"alert":"hi"},{"set":"v"},{"get":{"name":"v","default":"e"}}])", {},
               "e", {"MsgBox|hi||64"}},
        Script{"WrongKindsNeverThrow", R"([{"switch":"x"},{"if":[1,2]},{"get":null},{"set":{"name":[1]}},{"return":[1]}])",
               {}, "x", {}},
        Script{"TopLevelObjectIsOneCommand", R"({"return":"a","set":{"name":"n","value":"1"}})", {}, "a", {}},
        Script{"Unparsable", "[tru]", {}, "", {"MsgBox|Invalid Boolean at position 2 : tru]\r\n|Parser Error|48"}},
        Script{"NotJson", "hola", {}, "", {"MsgBox|Invalid JSON|Parser Error|48"}},
        Script{"FortyOneLevels", Nested(41, "\"x\""), {}, "x", {}},
        Script{"FortyTwoLevels", Nested(42, "\"x\""), {}, kNesting, {}},
        Script{"OuterLevelsComplete", "[\"a\"," + Nested(41, "\"x\",\"y\"") + ",\"b\"]", {},
               "a" + kNesting + kNesting + "b", {}}),
    [](const ::testing::TestParamInfo<Script>& info) { return std::string(info.param.name); });

// Swaps the decimal and thousands separators each pass; a number in a script must print with a
// point either way.
TEST(Guion, NumbersUseAPointUnderEitherRegional) {
  const sys::Regional saved = sys::Regional::current();
  for (char decimal : {',', '.'}) {
    sys::Regional r = saved;
    r.decimal = decimal;
    r.thousands = decimal == ',' ? '.' : ',';
    sys::Regional::set(r);
    cGuionJson guion;
    EXPECT_EQ(guion.Eval("[1.5]"), "1.5") << decimal;
  }
  // EXPECT_EQ does not leave the loop on failure, so this restore always runs and later tests see
  // the original settings.
  sys::Regional::set(saved);
}

// Variables belong to the instance and survive between Eval calls; a script that only sets a
// variable returns "". A fresh instance starts with no variables, so it falls back to the default.
TEST(Guion, VariablesSurviveBetweenEvaluations) {
  cGuionJson guion;
  EXPECT_EQ(guion.Eval(R"([{"set":{"name":"x","value":"7"}}])"), "");
  EXPECT_EQ(guion.Eval(R"([{"get":{"name":"x"}}])"), "7");
  cGuionJson other;
  EXPECT_EQ(other.Eval(R"([{"get":{"name":"x","default":"none"}}])"), "none");
}

// A dialog that fails, to raise an error in the middle of a nested evaluation.
class FailingDialogs : public ui::ScriptedDialogs {
 public:
  // Throws error 5 from inside MsgBox, so an alert five arrays deep aborts Eval while the nesting
  // count is above zero.
  int MsgBox(const std::string&, int, const std::string&) override { throw vb::VbError::of(5); }
};

// If the counter stayed at 5 after the throw, the 41-level script would reach 46 levels and come
// back as the nesting error instead of "x".
TEST(Guion, NestingIsRestoredAfterAnError) {
  ui::DialogsOverride scope(std::make_shared<FailingDialogs>());
  cGuionJson guion;
  EXPECT_THROW(guion.Eval(Nested(5, R"({"alert":{"message":"m"}})")), vb::VbError);
  EXPECT_EQ(guion.Anidamiento(), 0);
  EXPECT_EQ(guion.Eval(Nested(41, "\"x\"")), "x");
}

}  // namespace
