/*
 * Draws 128 random bits, stamps the UUID version and variant into them and writes the number in
 * decimal after the prefix.
 */
#include "NewUid.h"

#include <random>

std::string NewUid()
{
    std::random_device device;
    unsigned __int128 value = 0;
    for (int i = 0; i < 4; ++i)
        value = (value << 32) | device();
    // Version 4 (random) and the RFC 4122 variant.
    value &= ~(static_cast<unsigned __int128>(0xF) << 76);
    value |= static_cast<unsigned __int128>(0x4) << 76;
    value &= ~(static_cast<unsigned __int128>(0x3) << 62);
    value |= static_cast<unsigned __int128>(0x2) << 62;
    std::string digits;
    // The lowest digit comes out first, so each further one goes in front.
    do {
        digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(value % 10)));
        value /= 10;
    } while (value != 0);
    return "2.25." + digits;
}
