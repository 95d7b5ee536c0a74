#pragma once
// Texts the program carries in its binary for the cloud (the download
// server's address and credentials, the built-in service passwords) are
// stored enciphered byte by byte, so they do not show among the binary's
// strings. The build enciphers the configured values the same way
// (app/CMakeLists.txt).

#include "TQVString.h"

#include <cstddef>
#include <cstdint>

// Byte i of the text is bytes[i] ^ ((0xA7 + 31 * i) & 0xFF).
TQVString DecipherCloudText(const uint8_t* bytes, std::size_t count);
