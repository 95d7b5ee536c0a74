#pragma once
// What a terminal asks of the program before anything starts: "--help" or
// "-h" for the usage, "--version" or "-v" for the version. The program's own
// parameters (call addresses, KEY:value switches, the force switch) never
// take these forms.

#include "TQVString.h"

#include <optional>
#include <string>
#include <vector>

// The text to print for the first parameter, none when the parameters are
// the program's own.
std::optional<std::string> InfoSwitchText(const std::vector<TQVString>& parameters);
