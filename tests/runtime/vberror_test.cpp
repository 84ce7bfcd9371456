// The error catalogue and the step runner's answers.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "outside/runtime/VbError.h"

using namespace vb;

// Checks the VB error catalogue: its texts, the generic fallback for unknown numbers, and how
// foreign exceptions become VbError. The sources are then scanned for every number raised, and
// each one must have its own text. The RunSteps tests drive three steps whose middle step fails a
// set number of times, and they check which steps run and what RunSteps returns and reports for
// each handler answer.
TEST(VbErrorTest, CatalogueTextsAndConversions) {
  EXPECT_EQ(VbError::of(53).description(), "No se encontró el archivo");
  EXPECT_EQ(VbError::of(13).description(), "No coinciden los tipos");
  EXPECT_EQ(VbError::of(94).description(), "Uso no válido de Null");
  EXPECT_EQ(VbError::of(75, "Lib").source(), "Lib");
  // ErrorText is empty for a number the catalogue lacks, yet the description still falls back to a
  // generic text.
  EXPECT_EQ(ErrorText(123456), "");
  EXPECT_FALSE(VbError::of(123456).description().empty());
  for (long n : {5L, 6L, 9L, 11L, 13L, 52L, 53L, 55L, 57L, 58L, 61L, 62L, 68L, 70L, 71L, 75L, 76L, 91L, 94L,
                 424L, 457L, 3265L, 3421L, 32811L})
    EXPECT_FALSE(ErrorText(n).empty()) << n;

  // AsVbError keeps a VbError as it is. Any other std exception becomes 5 with its message as the
  // description, and so does a thrown non-exception such as an int.
  EXPECT_EQ(AsVbError(std::make_exception_ptr(VbError::of(76))).number(), 76);
  const VbError other = AsVbError(std::make_exception_ptr(std::runtime_error("disco roto")));
  EXPECT_EQ(other.number(), 5);
  EXPECT_EQ(other.description(), "disco roto");
  EXPECT_EQ(AsVbError(std::make_exception_ptr(42)).number(), 5);
}

namespace {

// Every number the program's sources raise as VbError(n, ...) or VbError::of(n), the numbers of
// a conditional first argument included; tests are left out.
std::set<long> NumerosLanzados() {
  namespace fs = std::filesystem;
  // Captures a call's first argument: the text after "VbError(" or "VbError::of(" up to the first
  // comma, semicolon or closing parenthesis.
  const std::regex llamada(R"(VbError(?:::of)?\(([^,;)]*))");
  // Takes signed integer literals not touching a word character or a point, so names like e2 and
  // decimals like 1.5 are skipped, while both numbers of "c ? 53 : 76" are kept.
  const std::regex numero(R"((^|[^\w.])(-?\d+)(?![\w.]))");
  std::set<long> numeros;
  for (const char* carpeta : {"articles", "common", "db", "export", "json", "lookup", "outside", "tools"}) {
    const fs::path raiz = fs::path(VELOMAR_SOURCE_DIR) / carpeta;
    // A missing folder is skipped quietly; the test's guard catches a wrong source root.
    if (!fs::exists(raiz)) continue;
    for (const auto& e : fs::recursive_directory_iterator(raiz)) {
      const std::string ext = e.path().extension().string();
      if (ext != ".cpp" && ext != ".h") continue;
      std::ifstream in(e.path());
      std::stringstream texto;
      texto << in.rdbuf();
      const std::string fuente = texto.str();
      for (std::sregex_iterator m(fuente.begin(), fuente.end(), llamada), fin; m != fin; ++m) {
        const std::string argumento = (*m)[1];
        for (std::sregex_iterator n(argumento.begin(), argumento.end(), numero); n != fin; ++n)
          numeros.insert(std::stol((*n)[2]));
      }
    }
  }
  return numeros;
}

}  // namespace

TEST(VbErrorTest, EveryRaisedNumberHasItsOwnText) {
  const std::set<long> numeros = NumerosLanzados();
  // Both 481 and 6 must appear, as a sign that the scan reached the sources.
  ASSERT_TRUE(numeros.count(481) && numeros.count(6)) << "the sources were not found under " VELOMAR_SOURCE_DIR;
  for (long n : numeros) {
    EXPECT_FALSE(ErrorText(n).empty()) << "error " << n << " has no text in the catalogue";
    // Every raised number must have a text of its own, not the generic fallback.
    EXPECT_NE(VbError::of(n).description(), "Error definido por la aplicación o el objeto") << n;
  }
  EXPECT_EQ(VbError::of(481).description(), "Imagen no válida");
  EXPECT_EQ(VbError::of(380).description(), "Valor de propiedad no válido");
}

namespace {

// Three steps; the second fails `failures` times before it succeeds.
struct ThreeSteps {
  std::vector<std::string> trace;
  int failures = 1;
  std::vector<Step> steps() {
    return {[this] { trace.push_back("1"); },
            [this] {
              trace.push_back("2");
              // The post-decrement throws while failures was still positive, so with failures = 2
              // the step fails twice and then succeeds.
              if (failures-- > 0) throw VbError::of(53);
            },
            [this] { trace.push_back("3"); }};
  }
};

}  // namespace

TEST(RunStepsTest, RetryRunsTheFailingStepAgain) {
  ThreeSteps r;
  r.failures = 2;
  std::vector<long> seen;
  int answer = -1;
  // Retry runs step 2 again each time, so it runs three times and the handler sees 53 twice;
  // answer keeps the last answer given.
  const bool done = RunSteps(r.steps(), [&](const VbError& e) { seen.push_back(e.number()); return vbRetry; }, &answer);
  EXPECT_TRUE(done);
  EXPECT_EQ(r.trace, (std::vector<std::string>{"1", "2", "2", "2", "3"}));
  EXPECT_EQ(seen, (std::vector<long>{53, 53}));
  EXPECT_EQ(answer, vbRetry);
}

TEST(RunStepsTest, IgnoreGoesOnWithTheNextStep) {
  ThreeSteps r;
  r.failures = 5;
  // Ignore leaves the failing step and goes on with step 3, even though failures remain.
  EXPECT_TRUE(RunSteps(r.steps(), [](const VbError&) { return vbIgnore; }));
  EXPECT_EQ(r.trace, (std::vector<std::string>{"1", "2", "3"}));
}

TEST(RunStepsTest, AnyOtherAnswerLeaves) {
  // Any answer besides retry and ignore, 0 and 99 included, stops after step 2. RunSteps then
  // returns false and reports that answer.
  for (int a : {0, int(vbOK), int(vbCancel), int(vbAbort), int(vbYes), int(vbNo), 99}) {
    ThreeSteps r;
    int answer = -1;
    EXPECT_FALSE(RunSteps(r.steps(), [a](const VbError&) { return a; }, &answer)) << a;
    EXPECT_EQ(r.trace, (std::vector<std::string>{"1", "2"})) << a;
    EXPECT_EQ(answer, a);
  }
}

TEST(RunStepsTest, NoErrorMeansNoAnswerAndForeignExceptionsAreErrors) {
  int answer = -1;
  // With no failure the handler is never called and the reported answer is 0.
  EXPECT_TRUE(RunSteps({[] {}, [] {}}, [](const VbError&) { return vbAbort; }, &answer));
  EXPECT_EQ(answer, 0);
  long number = 0;
  // A std exception thrown by a step reaches the handler as error 5.
  EXPECT_FALSE(RunSteps({[] { throw std::out_of_range("x"); }}, [&](const VbError& e) {
    number = e.number();
    return vbAbort;
  }));
  EXPECT_EQ(number, 5);
}
