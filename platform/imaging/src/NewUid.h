#pragma once
// UIDs the library makes: "2.25." followed by a random 128-bit UUID (version 4)
// in decimal.

#include <string>

std::string NewUid();
