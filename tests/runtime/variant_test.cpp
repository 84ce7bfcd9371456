#include <gtest/gtest.h>

#include "outside/runtime/Dialogs.h"
#include "outside/runtime/Paths.h"
#include "outside/runtime/Process.h"
#include "outside/runtime/Regional.h"
#include "outside/runtime/Strings.h"
#include "outside/runtime/TextFile.h"
#include "outside/runtime/Variant.h"
#include "outside/runtime/VbError.h"

TEST(Smoke, Links) {
  sys::Regional::set(sys::Regional{});
  EXPECT_EQ(vb::Variant(12.5).toString(), "12,5");
  EXPECT_EQ(vb::Variant(2.5).toInt(), 2);
  EXPECT_EQ(ui::UnattendedDialogs::DefaultAnswer(ui::vbYesNo), vb::vbNo);
  EXPECT_FALSE(sys::TempFolder().empty());
}
