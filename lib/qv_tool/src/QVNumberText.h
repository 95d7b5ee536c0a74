#pragma once
// Locale-free number reading and writing shared by the value types. The
// process locale may be German (Qt sets it from the environment), yet every
// number the libraries read or write uses "." and no digit grouping.

#include <cstdint>
#include <string>
#include <string_view>

namespace qvnum {

// The white space the C library's isspace accepts in the "C" locale.
inline bool isCSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// strtod in the "C" locale. `rangeError` reports overflow and underflow as
// strtod's ERANGE does; `consumed` is the count of characters read (0 when the
// text holds no number).
double strtodC(const char* text, bool& rangeError, size_t* consumed = nullptr);

// Decimal text of an integer.
std::string intText(long long value);
std::string uintText(unsigned long long value);

// printf's "%.<digits>g" without the locale's decimal sign.
std::string generalText(double value, int significantDigits);
// printf's "%.<decimals>f" without the locale's decimal sign.
std::string fixedText(double value, int decimals);

} // namespace qvnum
