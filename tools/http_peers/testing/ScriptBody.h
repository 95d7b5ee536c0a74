#pragma once
// The bytes of a scripted body: a pattern that depends on the byte's offset
// in the whole file and on a seed, so that a spliced or shifted file never
// compares equal to the body it should have been.

#include <cstddef>
#include <string>

namespace httppeers {

inline char scriptBodyByte(std::size_t offset, unsigned seed)
{
    return static_cast<char>((offset * 31u + (offset >> 8) + seed * 101u) & 0xffu);
}

// The bytes [from, from + length) of the body with this seed.
inline std::string scriptBody(std::size_t length, std::size_t from = 0, unsigned seed = 0)
{
    std::string body(length, '\0');
    for (std::size_t i = 0; i < length; ++i)
        body[i] = scriptBodyByte(from + i, seed);
    return body;
}

} // namespace httppeers
