#pragma once
// The initial values of Blowfish's P-array and S-boxes (the hexadecimal digits
// of pi), from which every key schedule starts.

#include <cstdint>

extern const uint32_t QVBlowfishInitialP[18];
extern const uint32_t QVBlowfishInitialS[4][256];
