// One QApplication (offscreen) for the whole test program, made before the first test and
// destroyed after the last, with the helper library's objects released before it.
#include <gtest/gtest.h>

#include "outside/helpers/Helpers.h"
#include "tests/support/Aplicacion.h"

namespace {

[[maybe_unused]] ::testing::Environment* const kEnv = ::testing::AddGlobalTestEnvironment(
    new soporte::EntornoQt("helpers_test", [] { helpers::ReleaseHelperObjects(); }));

}  // namespace
