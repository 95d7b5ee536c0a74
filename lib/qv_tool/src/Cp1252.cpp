/*
 * Converts text between UTF-8, Windows-1252 and the character set named by a DICOM value. NextUtf8
 * is the strict decoder beneath the checks and the conversions out of UTF-8, and AppendUtf8 writes
 * code points back. The conversions out of UTF-8 do not fail: what cannot be decoded or has no
 * code becomes "?", is counted for the caller and leads to one warning per call. Apart from a
 * constant table the functions share no state.
 */
#include "Cp1252.h"

#include "QVLog.h"

#include <cstdio>

namespace {

// 0x80..0x9F; the undefined bytes keep their own number (C1 controls).
constexpr char32_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Only 0x80 to 0x9F need the table, as in 0x80 giving U+20AC; any other byte equals its code
// point, as in 0xE9 giving U+00E9.
char32_t decodeByte(unsigned char b)
{
    if (b >= 0x80 && b <= 0x9F)
        return kHigh[b - 0x80];
    return b;
}

// The byte of a code point, or -1 when the code page lacks it.
int encodeCodePoint(char32_t cp)
{
    // Code points 0x80 to 0x9F are left to the table. U+0081 is found there and becomes 0x81,
    // while U+0080 is not and yields -1.
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF))
        return static_cast<int>(cp);
    // The index gives the byte: U+201C stands at 19, so the result is 0x80 + 19 = 0x93.
    for (int i = 0; i < 32; ++i) {
        if (kHigh[i] == cp)
            return 0x80 + i;
    }
    return -1;
}

} // namespace

// Does not check cp: surrogates and values above 0x10FFFF would be written as well, so the caller
// must pass a valid code point. U+20AC becomes E2 82 AC.
void AppendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// Judges by the lead byte alone and checks nothing. A continuation byte counts as 1, and the
// result may reach past the end of a text that is cut short.
size_t Utf8LeadLength(unsigned char lead)
{
    if (lead >= 0xF0)
        return 4;
    if (lead >= 0xE0)
        return 3;
    if (lead >= 0xC0)
        return 2;
    return 1;
}

// Changes pos and codePoint only on success. After a false the caller has to move on by itself, or
// its loop would stay at the same byte; the end of the text also gives false.
bool NextUtf8(std::string_view text, size_t& pos, char32_t& codePoint)
{
    if (pos >= text.size())
        return false;
    const auto byteAt = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char b0 = byteAt(pos);
    if (b0 < 0x80) {
        codePoint = b0;
        ++pos;
        return true;
    }
    size_t length = 0;
    char32_t cp = 0;
    // The smallest value that needs this length. It refuses longer spellings of small values: E0
    // 80 80 decodes to 0, below 0x800.
    char32_t minimum = 0;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        length = 2;
        cp = b0 & 0x1F;
        minimum = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        length = 3;
        cp = b0 & 0x0F;
        minimum = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        length = 4;
        cp = b0 & 0x07;
        minimum = 0x10000;
    } else {
        return false;
    }
    // Refuses a sequence cut off by the end of the text before its missing bytes are read.
    if (pos + length > text.size())
        return false;
    for (size_t i = 1; i < length; ++i) {
        const unsigned char b = byteAt(pos + i);
        if ((b & 0xC0) != 0x80)
            return false;
        cp = (cp << 6) | (b & 0x3F);
    }
    // Catches what well-formed bytes can still spell: ED A0 80 gives the surrogate 0xD800, and F4
    // 90 80 80 gives 0x110000.
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return false;
    codePoint = cp;
    pos += length;
    return true;
}

bool IsValidUtf8(std::string_view bytes)
{
    // An empty text never enters the loop and counts as valid.
    size_t pos = 0;
    char32_t cp = 0;
    while (pos < bytes.size()) {
        if (!NextUtf8(bytes, pos, cp))
            return false;
    }
    return true;
}

TQVString Cp1252ToUtf8(std::string_view bytes, bool acceptUtf8)
{
    // With acceptUtf8 the UTF-8 reading wins whenever it is possible: the bytes C3 A9 stay one
    // character, although they are also two characters in Windows-1252.
    if (acceptUtf8 && IsValidUtf8(bytes))
        return TQVString(std::string(bytes));
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 4);
    for (const char c : bytes)
        AppendUtf8(out, decodeByte(static_cast<unsigned char>(c)));
    return TQVString(std::move(out));
}

std::string ValueInCharacterSet(std::string_view text, std::string_view charset, size_t* unencodable)
{
    // Trailing blanks pad an even-length CS value.
    while (!charset.empty() && charset.back() == ' ')
        charset.remove_suffix(1);
    if (charset == "ISO_IR 192") {
        if (IsValidUtf8(text)) {
            if (unencodable != nullptr)
                *unencodable = 0;
            return std::string(text);
        }
    }
    // True here only for text that failed the check above; its good sequences are kept and each
    // bad byte becomes "?".
    const bool utf8 = charset == "ISO_IR 192";
    std::string out;
    out.reserve(text.size());
    size_t misses = 0;
    size_t pos = 0;
    while (pos < text.size()) {
        char32_t cp = 0;
        // Steps over one byte at a time, so a sequence cut off after E2 82 gives two "?" and two
        // misses.
        if (!NextUtf8(text, pos, cp)) {
            ++misses;
            ++pos;
            out.push_back('?');
        } else if (utf8) {
            AppendUtf8(out, cp);
        } else if (cp <= 0xFF) {
            // Any charset other than "ISO_IR 192" is written this way, with the code point as the
            // byte. U+20AC is therefore a miss here, although Utf8ToCp1252 has a byte for it.
            out.push_back(static_cast<char>(cp));
        } else {
            ++misses;
            out.push_back('?');
        }
    }
    if (unencodable != nullptr)
        *unencodable = misses;
    if (misses > 0)
        QV_LOG(QV_LOG_WARN, "The character set " << (charset.empty() ? std::string_view("ISO_IR 100") : charset)
                                                 << " has no code for " << misses
                                                 << " character(s) of a DICOM value, written as \"?\"");
    return out;
}

std::string Utf8ToCp1252(std::string_view text, size_t* unencodable)
{
    std::string out;
    out.reserve(text.size());
    size_t misses = 0;
    long firstMiss = -1; // code point, or -(byte + 1) for a malformed byte
    size_t pos = 0;
    while (pos < text.size()) {
        char32_t cp = 0;
        if (!NextUtf8(text, pos, cp)) {
            // Byte 0x80 is stored as -129 and turned back by -(-129) - 1 = 128. The sign tells the
            // two kinds of miss apart in the warning.
            if (firstMiss == -1 && misses == 0)
                firstMiss = -static_cast<long>(static_cast<unsigned char>(text[pos])) - 1;
            ++misses;
            ++pos;
            out.push_back('?');
            continue;
        }
        const int b = encodeCodePoint(cp);
        if (b < 0) {
            if (misses == 0)
                firstMiss = static_cast<long>(cp);
            ++misses;
            out.push_back('?');
        } else {
            out.push_back(static_cast<char>(b));
        }
    }
    if (unencodable != nullptr)
        *unencodable = misses;
    if (misses > 0) {
        char first[32];
        if (firstMiss >= 0)
            std::snprintf(first, sizeof first, "U+%04lX", static_cast<unsigned long>(firstMiss));
        else
            std::snprintf(first, sizeof first, "byte 0x%02lX", static_cast<unsigned long>(-firstMiss - 1));
        QV_LOG(QV_LOG_WARN, "Windows-1252 has no code for " << misses << " character(s), written as \"?\" (first: "
                                                              << first << ")");
    }
    return out;
}

// False exactly where Utf8ToCp1252 would write a "?" of its own, but it stops at the first such
// place and logs nothing. An empty text fits.
bool FitsCp1252(std::string_view text)
{
    size_t pos = 0;
    while (pos < text.size()) {
        char32_t cp = 0;
        if (!NextUtf8(text, pos, cp) || encodeCodePoint(cp) < 0)
            return false;
    }
    return true;
}
