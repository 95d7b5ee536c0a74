#pragma once
// The one string type of the system: a std::string of UTF-8 text with the
// conversions and edits the libraries rely on. Raw bytes travel in QVSizedChar.

#include <cstdint>
#include <iosfwd>
#include <string>

class QVSizedChar;

class TQVString : public std::string
{
public:
    TQVString() = default;
    TQVString(const char* text);
    TQVString(const char* text, size_t count) : std::string(text, count) {}
    TQVString(const std::string& text) : std::string(text) {}
    TQVString(std::string&& text) : std::string(std::move(text)) {}
    TQVString(const TQVString&) = default;
    TQVString(TQVString&&) = default;
    TQVString(size_t count, char c) : std::string(count, c) {}
    explicit TQVString(const QVSizedChar& buffer);

    // Decimal text as a default-formatted output string stream writes it.
    explicit TQVString(int value);
    explicit TQVString(long value);
    explicit TQVString(long long value);
    explicit TQVString(unsigned int value);
    explicit TQVString(unsigned long value);
    explicit TQVString(unsigned long long value);
    explicit TQVString(unsigned short value);
    // Six significant digits, the stream's general format.
    explicit TQVString(double value);

    virtual ~TQVString() = default;

    TQVString& operator=(const TQVString&) = default;
    TQVString& operator=(TQVString&&) = default;
    TQVString& operator=(const std::string& text);
    TQVString& operator=(const char* text);
    TQVString& operator=(const QVSizedChar& buffer);
    // Integers in decimal.
    TQVString& operator=(short value);
    TQVString& operator=(unsigned short value);
    TQVString& operator=(int value);
    TQVString& operator=(long value);
    TQVString& operator=(long long value);
    TQVString& operator=(unsigned long long value);
    TQVString& operator=(unsigned int value);
    TQVString& operator=(unsigned long value);
    // gcvt with 20 significant digits (a float is widened first).
    TQVString& operator=(float value);
    TQVString& operator=(double value);

    TQVString& operator+=(const TQVString& text);
    TQVString& operator+=(const std::string& text);
    TQVString& operator+=(const char* text);
    TQVString& operator+=(char c);
    TQVString& operator+=(unsigned short value);
    TQVString& operator+=(int value);
    TQVString& operator+=(long value);
    TQVString& operator+=(long long value);
    TQVString& operator+=(unsigned int value);
    TQVString& operator+=(unsigned long value);
    TQVString& operator+=(unsigned long long value);

    TQVString& trim(const TQVString& characters);
    TQVString& replaceAll(const TQVString& what, const TQVString& with);
    TQVString& toUpper();
    TQVString& toLower();
    TQVString& cutExtension();
    TQVString& truncate(size_t length);
    bool endsWith(const TQVString& tail) const;
    TQVString& assignHex(uint32_t value, const TQVString& prefix);

    // Numbers read from the start of the text; "Conversion Error." on a range error.
    short toShort() const;
    unsigned short toUShort() const;
    int32_t toLong() const;
    uint32_t toULong() const;
    int64_t toInt64() const;
    uint64_t toUInt64() const;
    float toFloat() const;
    double toDouble() const;
};

TQVString operator+(const TQVString& a, const TQVString& b);
TQVString operator+(const TQVString& a, const char* b);
TQVString operator+(const char* a, const TQVString& b);
TQVString operator+(const TQVString& a, char b);
// These keep TQVString + std::string a TQVString (and unambiguous).
TQVString operator+(const TQVString& a, const std::string& b);
TQVString operator+(const std::string& a, const TQVString& b);
TQVString operator+(const TQVString& a, std::string&& b);
TQVString operator+(std::string&& a, const TQVString& b);
TQVString operator+(char a, const TQVString& b);

// Test frameworks print it as a quoted text rather than as a list of chars.
void PrintTo(const TQVString& text, std::ostream* os);
