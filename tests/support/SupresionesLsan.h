// Leak-check suppressions of a test program that draws text: fontconfig keeps its parsed
// configuration and cache for the life of the process. Include it from one source file of
// the program; weak, so a file of the program may still give a list of its own.
#pragma once

extern "C" __attribute__((weak)) const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }
