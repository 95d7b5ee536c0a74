#pragma once
// The one maker of UIDs of the program and its run-time libraries: "2.25."
// followed by a random 128-bit UUID (version 4) in decimal, at most 44
// characters, so every UID fits the 64 characters a UI value may hold.

#include <string>

std::string NewUid();
