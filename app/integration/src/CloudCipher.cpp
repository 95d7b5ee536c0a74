/*
 * XORs each byte with a key that depends only on its position.
 */
#include "CloudCipher.h"

TQVString DecipherCloudText(const uint8_t* bytes, std::size_t count)
{
    TQVString text;
    text.reserve(count);
    // The key wraps at 256: i = 3 gives 167 + 93 = 260, so 0x04.
    for (std::size_t i = 0; i < count; ++i)
        text += static_cast<char>(bytes[i] ^ static_cast<uint8_t>((0xA7 + 31 * i) & 0xFF));
    return text;
}
