/*
 * Provides case mapping, caseless comparison, integer parsing and date text. Case mapping decodes
 * UTF-8, passes each code point through a range table and encodes the result again, whereas the
 * comparison works on single bytes. Parsing clamps to the 32-bit range instead of failing.
 */
#include "QVTextHelpers.h"

#include "Cp1252.h"
#include "QVNumberText.h"

#include <algorithm>
#include <cctype>

namespace {

// Covers Latin, Greek and Cyrillic ranges one code point at a time; whatever has no single
// counterpart here, such as 0xDF, comes back unchanged. It is not a strict inverse of lowerOf:
// 0x131 becomes 'I', which lowers to 'i'.
char32_t upperOf(char32_t c)
{
    if (c >= 'a' && c <= 'z')
        return c - 0x20;
    if (c < 0xB5)
        return c;
    if (c == 0xFF)
        return 0x178; // ÿ -> Ÿ
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7)
        return c - 0x20;
    if (c >= 0x100 && c <= 0x17F) {
        if (c == 0x131)
            return 'I'; // dotless i
        if (c == 0x17F)
            return 'S'; // long s
        if (c == 0x130 || c == 0x138 || c == 0x149 || c == 0x178)
            return c;
        // Pairs in these blocks start on an even code, so 0x101 goes to 0x100.
        if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177))
            return (c & 1) ? c - 1 : c;
        // Here pairs start on an odd code, so the parity test flips: 0x13A goes to 0x139.
        if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E))
            return (c & 1) ? c : c - 1;
        return c;
    }
    if (c >= 0x3B1 && c <= 0x3CB && c != 0x3C2)
        return c - 0x20;
    if (c == 0x3C2)
        return 0x3A3; // final sigma
    if (c == 0x3AC)
        return 0x386;
    if (c >= 0x3AD && c <= 0x3AF)
        return c - 0x25;
    if (c == 0x3CC)
        return 0x38C;
    if (c == 0x3CD || c == 0x3CE)
        return c - 0x3F;
    if (c >= 0x430 && c <= 0x44F)
        return c - 0x20;
    if (c >= 0x450 && c <= 0x45F)
        return c - 0x50;
    return c;
}

char32_t lowerOf(char32_t c)
{
    if (c >= 'A' && c <= 'Z')
        return c + 0x20;
    if (c < 0xC0)
        return c;
    if (c <= 0xDE && c != 0xD7)
        return c + 0x20;
    if (c >= 0x100 && c <= 0x17F) {
        if (c == 0x130)
            return 'i'; // capital I with dot
        if (c == 0x178)
            return 0xFF; // Ÿ -> ÿ
        if (c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F)
            return c;
        if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177))
            return (c & 1) ? c : c + 1;
        if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E))
            return (c & 1) ? c + 1 : c;
        return c;
    }
    if (c >= 0x391 && c <= 0x3AB && c != 0x3A2)
        return c + 0x20;
    if (c == 0x386)
        return 0x3AC;
    // Accented Greek letters sit at irregular distances, hence the separate offsets: 0x388 + 0x25
    // = 0x3AD.
    if (c >= 0x388 && c <= 0x38A)
        return c + 0x25;
    if (c == 0x38C)
        return 0x3CC;
    if (c == 0x38E || c == 0x38F)
        return c + 0x3F;
    if (c >= 0x410 && c <= 0x42F)
        return c + 0x20;
    if (c >= 0x400 && c <= 0x40F)
        return c + 0x50;
    return c;
}

template <class Map>
TQVString mapCase(std::string_view text, Map map)
{
    std::string out;
    out.reserve(text.size());
    size_t pos = 0;
    while (pos < text.size()) {
        char32_t cp = 0;
        if (NextUtf8(text, pos, cp)) {
            AppendUtf8(out, map(cp));
        } else {
            // A byte that does not decode is copied as it stands, so malformed text survives and
            // the loop still advances.
            out.push_back(text[pos]);
            ++pos;
        }
    }
    return TQVString(std::move(out));
}

TQVString paddedNumber(int value, size_t width)
{
    std::string text = qvnum::intText(value);
    if (text.size() < width)
        text.insert(0, width - text.size(), '0');
    return TQVString(text);
}

} // namespace

TQVString AnsiUpperCase(std::string_view text)
{
    return mapCase(text, upperOf);
}

TQVString AnsiLowerCase(std::string_view text)
{
    return mapCase(text, lowerOf);
}

int CompareTextNoCase(std::string_view a, std::string_view b)
{
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        // tolower needs a non-negative argument, hence the cast for bytes above 0x7F.
        const int ca = std::tolower(static_cast<unsigned char>(a[i]));
        const int cb = std::tolower(static_cast<unsigned char>(b[i]));
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    // With an equal common prefix the shorter text sorts first: "abc" before "ABCD".
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

int32_t QVAtoi(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && qvnum::isCSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        // Digits stop counting once the value passes 2147483648, so it stays below 21474836490 and
        // cannot overflow 64 bits; "99999999999" stops at 9999999999 and is clamped below. The
        // bound still lets "-2147483648" through exactly.
        if (value <= 2147483648LL)
            value = value * 10 + (text[i] - '0');
    }
    if (negative)
        value = -value;
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

TQVString DefaultDateTimeText(const std::tm& t)
{
    // tm_mon counts from 0 and tm_year from 1900, so mday 5, mon 0, year 124 starts "05.01.2024".
    return paddedNumber(t.tm_mday, 2) + "." + paddedNumber(t.tm_mon + 1, 2) + "." + paddedNumber(t.tm_year + 1900, 4) + " "
           + paddedNumber(t.tm_hour, 2) + ":" + paddedNumber(t.tm_min, 2) + ":" + paddedNumber(t.tm_sec, 2);
}
