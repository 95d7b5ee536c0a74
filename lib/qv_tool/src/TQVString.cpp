/*
 * Converts between text and numbers and edits text in place. Numbers become text through the qvnum
 * helpers. In the other direction the 16-bit and 32-bit readers share readInteger(), which never
 * fails itself: it returns sign and magnitude, and each caller checks its own range and throws.
 * The 64-bit readers have their own loop, which wraps instead of throwing. The editing methods
 * change the object and return it, so calls can be chained, while the + operators build a new
 * string.
 */
#include "TQVString.h"

#include "QVException.h"
#include "QVNumberText.h"
#include "QVSizedChar.h"

#include <cfloat>
#include <ostream>
#include <cstring>
#include <limits>

namespace {

// The digits part of a C-library integer read: blanks, an optional sign and
// the digits in the given base up to the first other character. The magnitude
// saturates at 2^40, far above every 32-bit bound, so "too large" is never lost.
struct IntegerText
{
    bool negative = false;
    bool anyDigit = false;
    uint64_t magnitude = 0;
};

int digitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z')
        return c - 'A' + 10;
    // Larger than every base used here, so the digit loop stops at such a character.
    return 99;
}

constexpr uint64_t kSaturation = uint64_t(1) << 40;

// `base` 0 follows strtol: "0x" starts hexadecimal, "0" octal, else decimal.
IntegerText readInteger(const std::string& text, int base)
{
    IntegerText result;
    size_t i = 0;
    while (i < text.size() && qvnum::isCSpace(text[i]))
        ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        result.negative = text[i] == '-';
        ++i;
    }
    if (base == 0) {
        // The prefix counts only when a hexadecimal digit follows. "0xg" therefore falls to the
        // octal branch, which reads the 0 and stops at the x.
        if (i + 2 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')
            && digitValue(text[i + 2]) < 16) {
            base = 16;
            i += 2;
        } else if (i < text.size() && text[i] == '0') {
            // The zero is not skipped but read as the first octal digit: "010" gives 8, and "09"
            // gives 0 because 9 ends the number.
            base = 8;
        } else {
            base = 10;
        }
    }
    for (; i < text.size(); ++i) {
        const int digit = digitValue(text[i]);
        if (digit >= base)
            break;
        result.anyDigit = true;
        // The last step can carry the value past the limit, but only to below 2^44 in base 16, so
        // 64 bits cannot overflow. Further digits are still consumed without changing it.
        if (result.magnitude < kSaturation)
            result.magnitude = result.magnitude * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
    }
    return result;
}

// Callers pass their own __LINE__, so the exception tells which range check failed.
[[noreturn]] void throwConversionError(int line)
{
    throw QVException("Conversion Error.", __FILE__, line);
}

} // namespace

// A null pointer becomes the empty text; std::string itself must not be given one.
TQVString::TQVString(const char* text) : std::string(text != nullptr ? text : "") {}

// The buffer is read as a C string, so the text ends at its first zero byte.
TQVString::TQVString(const QVSizedChar& buffer)
    : std::string(buffer.getData() != nullptr ? buffer.getData() : "")
{
}

TQVString::TQVString(int value) : std::string(qvnum::intText(value)) {}
TQVString::TQVString(long value) : std::string(qvnum::intText(value)) {}
TQVString::TQVString(long long value) : std::string(qvnum::intText(value)) {}
TQVString::TQVString(unsigned int value) : std::string(qvnum::uintText(value)) {}
TQVString::TQVString(unsigned long value) : std::string(qvnum::uintText(value)) {}
TQVString::TQVString(unsigned long long value) : std::string(qvnum::uintText(value)) {}
TQVString::TQVString(unsigned short value) : std::string(qvnum::uintText(value)) {}
// Construction and assignment differ in precision: six significant digits here, twenty in
// operator=(double).
TQVString::TQVString(double value) : std::string(qvnum::generalText(value, 6)) {}

TQVString& TQVString::operator=(const std::string& text)
{
    // The base operator is named explicitly; a plain assignment to *this would call this same
    // method again without end.
    std::string::operator=(text);
    return *this;
}

TQVString& TQVString::operator=(const char* text)
{
    std::string::operator=(text != nullptr ? text : "");
    return *this;
}

TQVString& TQVString::operator=(const QVSizedChar& buffer)
{
    std::string::operator=(buffer.getData() != nullptr ? buffer.getData() : "");
    return *this;
}

TQVString& TQVString::operator=(short value) { return *this = qvnum::intText(value); }
TQVString& TQVString::operator=(unsigned short value) { return *this = qvnum::uintText(value); }
TQVString& TQVString::operator=(int value) { return *this = qvnum::intText(value); }
TQVString& TQVString::operator=(long value) { return *this = qvnum::intText(value); }
TQVString& TQVString::operator=(long long value) { return *this = qvnum::intText(value); }
TQVString& TQVString::operator=(unsigned long long value) { return *this = qvnum::uintText(value); }
TQVString& TQVString::operator=(unsigned int value) { return *this = qvnum::uintText(value); }
TQVString& TQVString::operator=(unsigned long value) { return *this = qvnum::uintText(value); }

// Twenty significant digits as gcvt(value, 20) writes them; a float is widened
// first, so 0.1f shows the digits of the nearest float.
TQVString& TQVString::operator=(float value) { return *this = static_cast<double>(value); }
TQVString& TQVString::operator=(double value) { return *this = qvnum::generalText(value, 20); }

TQVString& TQVString::operator+=(const TQVString& text)
{
    append(text);
    return *this;
}

TQVString& TQVString::operator+=(const std::string& text)
{
    append(text);
    return *this;
}

TQVString& TQVString::operator+=(const char* text)
{
    // Appending null leaves the text as it is.
    if (text != nullptr)
        append(text);
    return *this;
}

TQVString& TQVString::operator+=(char c)
{
    push_back(c);
    return *this;
}

TQVString& TQVString::operator+=(unsigned short value) { return *this += qvnum::uintText(value); }
TQVString& TQVString::operator+=(int value) { return *this += qvnum::intText(value); }
TQVString& TQVString::operator+=(long value) { return *this += qvnum::intText(value); }
TQVString& TQVString::operator+=(long long value) { return *this += qvnum::intText(value); }
TQVString& TQVString::operator+=(unsigned int value) { return *this += qvnum::uintText(value); }
TQVString& TQVString::operator+=(unsigned long value) { return *this += qvnum::uintText(value); }
TQVString& TQVString::operator+=(unsigned long long value) { return *this += qvnum::uintText(value); }

// Strips from both ends every character contained in the set, in whatever order they occur: with
// the set " x", "x a x " becomes "a". Characters inside the remaining text stay.
TQVString& TQVString::trim(const TQVString& characters)
{
    if (empty())
        return *this;
    const size_t first = find_first_not_of(characters);
    // The whole text consists of characters from the set, so nothing remains.
    if (first == npos) {
        clear();
        return *this;
    }
    // This search cannot fail, since a character outside the set was found above.
    const size_t last = find_last_not_of(characters);
    std::string::operator=(substr(first, last - first + 1));
    return *this;
}

TQVString& TQVString::replaceAll(const TQVString& what, const TQVString& with)
{
    // An empty search text would match everywhere without end: nothing to replace.
    if (what.empty())
        return *this;
    size_t pos = 0;
    while ((pos = find(what, pos)) != npos) {
        replace(pos, what.size(), with);
        // Continuing behind the inserted text keeps it from being searched again: replacing "a"
        // with "aa" turns "aba" into "aabaa" and ends.
        pos += with.size();
    }
    return *this;
}

// Changes ASCII letters only. The bytes of multi-byte UTF-8 characters lie outside a..z, so they
// stay intact; AnsiUpperCase covers further alphabets.
TQVString& TQVString::toUpper()
{
    for (char& c : *this) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return *this;
}

TQVString& TQVString::toLower()
{
    for (char& c : *this) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return *this;
}

// Cuts from the last dot of the whole text, dot included: "a.tar.gz" becomes "a.tar". A text
// without a dot stays unchanged.
TQVString& TQVString::cutExtension()
{
    const size_t dot = rfind('.');
    if (dot != npos)
        erase(dot);
    return *this;
}

// The length counts bytes, not characters, and a shorter text is not padded.
TQVString& TQVString::truncate(size_t length)
{
    if (length < size())
        erase(length);
    return *this;
}

bool TQVString::endsWith(const TQVString& tail) const
{
    // The size test must come first, because size() - tail.size() would wrap around for a longer
    // tail. An empty tail matches every text.
    return tail.size() <= size() && compare(size() - tail.size(), tail.size(), tail) == 0;
}

TQVString& TQVString::assignHex(uint32_t value, const TQVString& prefix)
{
    static const char kDigits[] = "0123456789ABCDEF";
    std::string digits;
    // Takes the lowest four bits each round and puts their digit in front, without padding: 0x1AF
    // with the prefix "0x" gives "0x1AF". The body runs once before the test, so that 0 yields
    // "0".
    do {
        digits.insert(digits.begin(), kDigits[value & 0xF]);
        value >>= 4;
    } while (value != 0);
    std::string::operator=(prefix + digits);
    return *this;
}

short TQVString::toShort() const
{
    // Fixed base 10: "010" is 10 and "0x10" is 0. A text without digits gives 0 instead of an
    // error.
    const IntegerText t = readInteger(*this, 10);
    if ((!t.negative && t.magnitude > 32767) || (t.negative && t.magnitude > 32768))
        throwConversionError(__LINE__);
    // The sign is applied in 64 bits, where 32768 fits, so "-32768" converts without overflow.
    return static_cast<short>(t.negative ? -static_cast<int64_t>(t.magnitude) : static_cast<int64_t>(t.magnitude));
}

unsigned short TQVString::toUShort() const
{
    const IntegerText t = readInteger(*this, 10);
    // Every negative value fails, "-0" included as the C library reads it as 0.
    if ((t.negative && t.magnitude != 0) || t.magnitude > 65535)
        throwConversionError(__LINE__);
    return static_cast<unsigned short>(t.magnitude);
}

int32_t TQVString::toLong() const
{
    // Base 0 makes this the one reader here that accepts prefixes: "0x1F" is 31 and "010" is 8.
    const IntegerText t = readInteger(*this, 0);
    if ((!t.negative && t.magnitude > 2147483647ULL) || (t.negative && t.magnitude > 2147483648ULL))
        throwConversionError(__LINE__);
    return static_cast<int32_t>(t.negative ? -static_cast<int64_t>(t.magnitude) : static_cast<int64_t>(t.magnitude));
}

uint32_t TQVString::toULong() const
{
    const IntegerText t = readInteger(*this, 10);
    // The range is checked before the sign is applied, so "-4294967295" passes and gives 1.
    if (t.magnitude > 4294967295ULL)
        throwConversionError(__LINE__);
    const uint32_t magnitude = static_cast<uint32_t>(t.magnitude);
    // As strtoul: a minus sign negates modulo 2^32 ("-1" is 4294967295).
    return t.negative ? static_cast<uint32_t>(0u - magnitude) : magnitude;
}

// Decimal only, and without a range check: excess digits wrap, so "18446744073709551615" gives -1.
// toUInt64 builds on exactly this.
int64_t TQVString::toInt64() const
{
    size_t i = 0;
    while (i < size() && qvnum::isCSpace((*this)[i]))
        ++i;
    bool negative = false;
    if (i < size() && ((*this)[i] == '+' || (*this)[i] == '-')) {
        negative = (*this)[i] == '-';
        ++i;
    }
    uint64_t value = 0; // accumulated modulo 2^64
    for (; i < size() && (*this)[i] >= '0' && (*this)[i] <= '9'; ++i)
        value = value * 10u + static_cast<uint64_t>((*this)[i] - '0');
    // Negating while still unsigned keeps the smallest value, -9223372036854775808, free of signed
    // overflow.
    if (negative)
        value = 0u - value;
    return static_cast<int64_t>(value);
}

uint64_t TQVString::toUInt64() const
{
    // The cast brings back the upper half of the range: the -1 read from "18446744073709551615"
    // becomes that number again.
    return static_cast<uint64_t>(toInt64());
}

float TQVString::toFloat() const
{
    bool rangeError = false;
    // Parsed as a double first, so that a value such as 1e39 can be compared with the float limits
    // before it is narrowed.
    const double value = qvnum::strtodC(c_str(), rangeError);
    // Both bounds: a value below -FLT_MAX cannot be held by a float either.
    if (rangeError || value > static_cast<double>(FLT_MAX) || value < -static_cast<double>(FLT_MAX))
        throwConversionError(__LINE__);
    return static_cast<float>(value);
}

double TQVString::toDouble() const
{
    bool rangeError = false;
    const double value = qvnum::strtodC(c_str(), rangeError);
    if (rangeError)
        throwConversionError(__LINE__);
    return value;
}

TQVString operator+(const TQVString& a, const TQVString& b)
{
    TQVString result(a);
    result.append(b);
    return result;
}

// A null right operand counts as empty.
TQVString operator+(const TQVString& a, const char* b)
{
    TQVString result(a);
    if (b != nullptr)
        result.append(b);
    return result;
}

TQVString operator+(const char* a, const TQVString& b)
{
    // The constructor turns a null left operand into the empty text.
    TQVString result(a);
    result.append(b);
    return result;
}

TQVString operator+(const TQVString& a, char b)
{
    TQVString result(a);
    result.push_back(b);
    return result;
}

TQVString operator+(const TQVString& a, const std::string& b)
{
    TQVString result(a);
    result.append(b);
    return result;
}

TQVString operator+(const std::string& a, const TQVString& b)
{
    TQVString result(a);
    result.append(b);
    return result;
}

TQVString operator+(char a, const TQVString& b)
{
    TQVString result(1, a);
    result.append(b);
    return result;
}

TQVString operator+(const TQVString& a, std::string&& b)
{
    TQVString result(a);
    result.append(b);
    return result;
}

TQVString operator+(std::string&& a, const TQVString& b)
{
    // Takes over the left operand's contents instead of copying them; the caller must not rely on
    // the value of that string afterwards.
    TQVString result(std::move(a));
    result.append(b);
    return result;
}

void PrintTo(const TQVString& text, std::ostream* os)
{
    *os << '"' << static_cast<const std::string&>(text) << '"';
}
