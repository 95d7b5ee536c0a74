/*
 * Computes MD5 over a buffer and reduces it to the two stored forms. rawDigest() runs transform()
 * over each full 64-byte block and then over a padded tail. digitText() turns the 16 bytes into
 * digits, and checkValue() folds those digits into 32 bits. digest() chains the three and appends
 * the digits to the object, so repeated calls accumulate text while each check value covers only
 * its own data.
 */
#include "QVMD5.h"

#include <cstring>

namespace {

constexpr uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};

constexpr uint32_t kShift[64] = {
    7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
    5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
    4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
    6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21,
};

uint32_t rotateLeft(uint32_t x, uint32_t n)
{
    // Valid for n from 1 to 31, as a shift by 32 would be undefined; kShift holds values from 4 to
    // 23.
    return (x << n) | (x >> (32 - n));
}

void transform(uint32_t state[4], const unsigned char block[64])
{
    uint32_t m[16];
    // Building each word from single bytes gives the same little-endian value on any host and
    // needs no alignment.
    for (int i = 0; i < 16; ++i)
        m[i] = static_cast<uint32_t>(block[i * 4]) | (static_cast<uint32_t>(block[i * 4 + 1]) << 8) |
               (static_cast<uint32_t>(block[i * 4 + 2]) << 16) | (static_cast<uint32_t>(block[i * 4 + 3]) << 24);
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    for (uint32_t i = 0; i < 64; ++i) {
        uint32_t f = 0;
        uint32_t g = 0;
        if (i < 16) {
            f = (b & c) | (~b & d);
            g = i;
        } else if (i < 32) {
            f = (d & b) | (~d & c);
            // Each group of 16 steps visits all 16 words in another order: here i = 16, 17, 18
            // take words 1, 6, 11.
            g = (5 * i + 1) % 16;
        } else if (i < 48) {
            f = b ^ c ^ d;
            g = (3 * i + 5) % 16;
        } else {
            f = c ^ (b | ~d);
            g = (7 * i) % 16;
        }
        // The four values move round by one place. The old d is saved before it is overwritten,
        // and b is computed while a still holds its old value.
        const uint32_t next = d;
        d = c;
        c = b;
        b = b + rotateLeft(a + f + kSine[i] + m[g], kShift[i]);
        a = next;
    }
    // Adding to the incoming state, rather than replacing it, chains each block to those before
    // it.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

} // namespace

std::array<uint8_t, 16> QVMD5::rawDigest(const void* data, size_t length)
{
    uint32_t state[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
    const auto* bytes = static_cast<const unsigned char*>(data);
    size_t done = 0;
    while (length - done >= 64) {
        transform(state, bytes + done);
        done += 64;
    }
    // The tail, the 0x80 marker, zeros and the bit length little-endian.
    unsigned char last[128] = {};
    const size_t rest = length - done;
    // The guard keeps memcpy from being called with a null pointer when the input is empty.
    if (rest > 0)
        std::memcpy(last, bytes + done, rest);
    last[rest] = 0x80;
    // The marker and the 8 length bytes must fit behind the tail: 55 left-over bytes fill exactly
    // 64, while 56 need a second block.
    const size_t total = rest + 1 + 8 <= 64 ? 64 : 128;
    const uint64_t bits = static_cast<uint64_t>(length) * 8;
    for (int i = 0; i < 8; ++i)
        last[total - 8 + i] = static_cast<unsigned char>(bits >> (8 * i));
    transform(state, last);
    if (total == 128)
        transform(state, last + 64);

    std::array<uint8_t, 16> raw{};
    // Low byte first, so a state word 0x67452301 gives the bytes 01 23 45 67.
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 4; ++k)
            raw[i * 4 + k] = static_cast<uint8_t>(state[i] >> (8 * k));
    return raw;
}

TQVString QVMD5::digitText(const std::array<uint8_t, 16>& raw)
{
    static const char kDigits[] = "0123456789ABCDEF";
    TQVString text;
    for (uint8_t byte : raw) {
        // The digest of empty input begins D4 1D 8C D9 8F 00, so its text is the ten digits
        // "D41D8CD98F".
        if (byte == 0)
            break;
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0x0F];
    }
    return text;
}

uint32_t QVMD5::checkValue(const TQVString& digits)
{
    uint32_t value = 0;
    const size_t n = digits.size();
    for (size_t j = 0; j < n; ++j) {
        const char c = digits[j];
        uint32_t digit = 0;
        if (c >= '0' && c <= '9')
            digit = static_cast<uint32_t>(c - '0');
        else if (c >= 'A' && c <= 'F')
            digit = static_cast<uint32_t>(c - 'A' + 10);
        else if (c >= 'a' && c <= 'f')
            digit = static_cast<uint32_t>(c - 'a' + 10);
        // The shift wraps after eight digits. For "D41D8CD98F" the last eight read 0x1D8CD98F, and
        // the leading D4 lands on the lowest byte: 8F | D4 = DF, giving 0x1D8CD9DF.
        value |= digit << (((n - 1 - j) * 4) % 32);
    }
    return value;
}

int32_t QVMD5::digest(const char* data, int length)
{
    // Null data also counts as empty input, which still appends its digits and has a check value.
    const size_t count = (data != nullptr && length > 0) ? static_cast<size_t>(length) : 0;
    const TQVString digits = digitText(rawDigest(data, count));
    *this += digits;
    return static_cast<int32_t>(checkValue(digits));
}
