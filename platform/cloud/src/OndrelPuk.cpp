#include "OndrelPuk.h"

#include <sys/random.h>

#include <cerrno>

namespace ondrel {

bool generatePukCode(int length, char* buffer)
{
    if (!buffer || length < 1 || length >= kPukBufferSize)
        return false;
    constexpr unsigned alphabetSize = sizeof(kPukAlphabet) - 1;
    // Bytes at or above the last whole multiple of the alphabet's size are
    // drawn again, so that no character is likelier than another.
    constexpr unsigned limit = 256 - 256 % alphabetSize;
    char code[kPukBufferSize] = {};
    int filled = 0;
    while (filled < length) {
        unsigned char bytes[32];
        const ssize_t n = ::getrandom(bytes, sizeof bytes, 0);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        for (ssize_t i = 0; i < n && filled < length; ++i) {
            const unsigned value = bytes[i];
            if (value < limit)
                code[filled++] = kPukAlphabet[value % alphabetSize];
        }
    }
    for (int i = 0; i < length; ++i)
        buffer[i] = code[i];
    buffer[length] = '\0';
    return true;
}

} // namespace ondrel
