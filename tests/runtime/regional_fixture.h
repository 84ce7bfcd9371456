// Shared by the runtime tests: the family's regional defaults around each test, and the VB
// error number a call raises.
#pragma once
#include <gtest/gtest.h>

#include <functional>

#include "outside/runtime/Regional.h"
#include "outside/runtime/VbError.h"

class RegionalDefaults : public ::testing::Test {
 protected:
  void SetUp() override { sys::Regional::set(sys::Regional{}); }
  void TearDown() override { sys::Regional::set(sys::Regional{}); }
};

// The number of the VbError `f` raises; 0 when it raises none.
inline long ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const vb::VbError& e) {
    return e.number();
  }
  return 0;
}
