#pragma once
// The run's log for the libraries the program loads at run time: each carries
// a hidden log of its own that no one opens, so a library that has lines for
// the log looks this entry up by name in the program (dlsym with
// RTLD_DEFAULT). A program offers it by exporting it (linked with
// -Wl,--export-dynamic-symbol=DevodirLogLine); in a program that does not,
// the library writes its lines to standard error. Kept out of QVLog.h, which
// nearly every file includes.

#include <cstdint>

constexpr const char* HostLogEntryName = "DevodirLogLine";
using THostLogLine = void (*)(int32_t level, const char* message, const char* file, int32_t line);
extern "C" void DevodirLogLine(int32_t level, const char* message, const char* file, int32_t line);
