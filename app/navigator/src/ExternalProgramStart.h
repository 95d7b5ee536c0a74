#pragma once
// The start of a user button's program: detached, no shell, reaped when it
// ends.

#include <cstdint>
#include <string>
#include <vector>

// Starts argv[0] (a file path) with the arguments; the process id, or -1
// (with an ERROR line) when it did not start.
int64_t StartExternalProgram(const std::vector<std::string>& argv);
