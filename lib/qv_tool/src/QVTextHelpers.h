#pragma once
// Small text helpers the program uses in place of class-library calls.

#include "TQVString.h"

#include <cstdint>
#include <ctime>
#include <string_view>

// Upper and lower case of UTF-8 text, character by character, whatever the
// process's LC_CTYPE is. Mapped: ASCII, Latin-1 Supplement, Latin Extended-A,
// basic Greek (U+0386..U+03CE) and Cyrillic (U+0400..U+045F), by their simple
// one-to-one Unicode mappings; ß, µ and every other character stay as they
// are (no character turns into two). Malformed bytes pass unchanged.
TQVString AnsiUpperCase(std::string_view text);
TQVString AnsiLowerCase(std::string_view text);

// The C library's atoi: leading blanks, an optional sign, the decimal digits
// up to the first other character, 0 without digits. Values beyond the 32-bit
// range saturate at INT32_MIN / INT32_MAX.
int32_t QVAtoi(std::string_view text);

// The lower case of an ASCII letter; every other byte as it is.
inline char AsciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Ordinal comparison with ASCII letters folded (other bytes as they are); a
// text sorts after its own prefix. Negative, 0 or positive.
int CompareTextNoCase(std::string_view a, std::string_view b);

// The default date-time text "dd.MM.yyyy hh:mm:ss" of a calendar time.
TQVString DefaultDateTimeText(const std::tm& time);
