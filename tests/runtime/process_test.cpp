// Starting other programs with an argument list.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTimer>
#include <filesystem>

#include "outside/runtime/Process.h"

TEST(ProcessTest, ArgumentsReachTheProgramUnchangedWithoutAShell) {
  // test(1) sees three arguments; a shell would have split or expanded them.
  EXPECT_EQ(sys::RunAndWait("/usr/bin/test", {"a b;$(x)", "=", "a b;$(x)"}), 0);
  EXPECT_EQ(sys::RunAndWait("/usr/bin/test", {"*", "=", "x"}), 1);
  EXPECT_EQ(sys::RunAndWait("/bin/sh", {"-c", "exit 7"}), 7);
  EXPECT_EQ(sys::RunAndWait("/no/such/program", {}), -1);
  EXPECT_EQ(sys::RunAndWait("/bin/sh", {"-c", "kill -9 $$"}), -1);  // crashed
  EXPECT_FALSE(sys::StartDetached("/no/such/program", {}));
}

TEST(ProcessTest, WaitingRunsEventsAndUsesTheWorkingFolder) {
  int argc = 1;
  char name[] = "process_test";
  char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);
  bool fired = false;
  QTimer::singleShot(10, [&] { fired = true; });
  QTemporaryDir dir;
  EXPECT_EQ(sys::RunAndWait("/bin/sh", {"-c", "sleep 0.3; touch marca"}, dir.path().toStdString()), 0);
  EXPECT_TRUE(fired);  // the event loop ran while waiting
  EXPECT_TRUE(std::filesystem::exists(dir.path().toStdString() + "/marca"));
  sys::DoEvents();  // harmless with and without pending events
}
