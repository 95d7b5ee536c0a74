#pragma once
// The running program's file and current folder.

#include "TQVString.h"

// GetModuleFileNameA of the program itself: the full path of its executable
// (/proc/self/exe). Empty, with the last error set, when it cannot be read.
TQVString GetModuleFileNameA();

// GetCurrentDirectoryA: the current folder without a trailing "/" (except the
// root "/"). Empty, with the last error set, when it cannot be read.
TQVString GetCurrentDirectoryA();
