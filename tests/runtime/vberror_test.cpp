// The error catalogue and the step runner's answers.
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "outside/runtime/VbError.h"

using namespace vb;

TEST(VbErrorTest, CatalogueTextsAndConversions) {
  EXPECT_EQ(VbError::of(53).description(), "No se encontró el archivo");
  EXPECT_EQ(VbError::of(13).description(), "No coinciden los tipos");
  EXPECT_EQ(VbError::of(94).description(), "Uso no válido de Null");
  EXPECT_EQ(VbError::of(75, "Lib").source(), "Lib");
  EXPECT_EQ(ErrorText(123456), "");
  EXPECT_FALSE(VbError::of(123456).description().empty());
  for (long n : {5L, 6L, 9L, 11L, 13L, 52L, 53L, 55L, 57L, 58L, 61L, 62L, 68L, 70L, 71L, 75L, 76L, 91L, 94L,
                 424L, 457L, 3265L, 3421L, 32811L})
    EXPECT_FALSE(ErrorText(n).empty()) << n;

  EXPECT_EQ(AsVbError(std::make_exception_ptr(VbError::of(76))).number(), 76);
  const VbError other = AsVbError(std::make_exception_ptr(std::runtime_error("disco roto")));
  EXPECT_EQ(other.number(), 5);
  EXPECT_EQ(other.description(), "disco roto");
  EXPECT_EQ(AsVbError(std::make_exception_ptr(42)).number(), 5);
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
  const bool done = RunSteps(r.steps(), [&](const VbError& e) { seen.push_back(e.number()); return vbRetry; }, &answer);
  EXPECT_TRUE(done);
  EXPECT_EQ(r.trace, (std::vector<std::string>{"1", "2", "2", "2", "3"}));
  EXPECT_EQ(seen, (std::vector<long>{53, 53}));
  EXPECT_EQ(answer, vbRetry);
}

TEST(RunStepsTest, IgnoreGoesOnWithTheNextStep) {
  ThreeSteps r;
  r.failures = 5;
  EXPECT_TRUE(RunSteps(r.steps(), [](const VbError&) { return vbIgnore; }));
  EXPECT_EQ(r.trace, (std::vector<std::string>{"1", "2", "3"}));
}

TEST(RunStepsTest, AnyOtherAnswerLeaves) {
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
  EXPECT_TRUE(RunSteps({[] {}, [] {}}, [](const VbError&) { return vbAbort; }, &answer));
  EXPECT_EQ(answer, 0);
  long number = 0;
  EXPECT_FALSE(RunSteps({[] { throw std::out_of_range("x"); }}, [&](const VbError& e) {
    number = e.number();
    return vbAbort;
  }));
  EXPECT_EQ(number, 5);
}
