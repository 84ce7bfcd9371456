// Starting other programs: an argument list, never a shell.
#pragma once
#include <string>
#include <vector>

namespace sys {

// Starts the program detached; false when it could not be started.
bool StartDetached(const std::string& program, const std::vector<std::string>& args,
                   const std::string& workDir = "");
// Starts the program and waits for it while events run; returns its exit code, -1 when it
// could not be started or crashed.
int RunAndWait(const std::string& program, const std::vector<std::string>& args,
               const std::string& workDir = "");
// Yields to the window system, throttled (at most every few milliseconds).
void DoEvents();

}  // namespace sys
