// One QApplication (offscreen) for the whole test program, made before the first test and
// destroyed after the last, with the helper library's objects released before it.
#include <QApplication>

#include <gtest/gtest.h>

#include "outside/helpers/Helpers.h"

namespace {

class QtEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    app_ = new QApplication(argc_, argv_);
  }
  void TearDown() override {
    helpers::ReleaseHelperObjects();
    delete app_;
    app_ = nullptr;
  }

 private:
  int argc_ = 1;
  char name_[16] = "helpers_test";
  char* argv_[2] = {name_, nullptr};
  QApplication* app_ = nullptr;
};

[[maybe_unused]] ::testing::Environment* const kEnv = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

}  // namespace
