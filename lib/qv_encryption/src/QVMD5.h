#pragma once
// The MD5 digest (RFC 1321) as the containers store it: a text that collects
// the hexadecimal form of every digest computed, and a 32-bit check value.
//
// The digit text and check value are part of a stored format and are kept
// exactly: two upper-case digits per digest byte, stopping before the first
// byte that is 0 (so a digest may give fewer than 32 digits, or none).

#include "TQVString.h"

#include <array>
#include <cstdint>

class QVMD5 : public TQVString
{
public:
    QVMD5() = default;

    // Digests `length` bytes of data (a negative length counts as 0), appends
    // the digit text to this object and answers the check value: the digits
    // at position j of n OR-ed in at bit (n - 1 - j) * 4 modulo 32, so eight
    // digits or fewer read as a hexadecimal number and longer texts fold their
    // 8-digit groups onto each other.
    int32_t digest(const char* data, int length);

    // The 16 raw bytes of the MD5 digest.
    static std::array<uint8_t, 16> rawDigest(const void* data, size_t length);
    // The digit text of a raw digest, as digest() appends it.
    static TQVString digitText(const std::array<uint8_t, 16>& raw);
    // The check value of a digit text.
    static uint32_t checkValue(const TQVString& digits);
};
