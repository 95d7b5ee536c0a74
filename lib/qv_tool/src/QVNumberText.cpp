/*
 * Reads and writes numbers independently of the process locale. Reading goes through one shared
 * "C" locale object, while writing uses std::to_chars, which consults no locale. Fixed notation
 * falls back to general notation when its text outgrows the buffer.
 */
#include "QVNumberText.h"

#include <cerrno>
#include <charconv>
#include <clocale>
#include <cstdlib>
#include <locale.h>

namespace qvnum {

namespace {

// One "C" locale object for the whole process, made on first use.
locale_t cLocale()
{
    // Initialisation of a function-level static is thread-safe, so concurrent first calls share
    // one object.
    static const locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return loc;
}

} // namespace

double strtodC(const char* text, bool& rangeError, size_t* consumed)
{
    rangeError = false;
    if (consumed != nullptr)
        *consumed = 0;
    if (text == nullptr)
        return 0.0;
    const int savedErrno = errno;
    // strtod sets errno only on failure, so a stale ERANGE must be cleared first; the caller's
    // value is restored afterwards.
    errno = 0;
    char* end = nullptr;
    const double value = strtod_l(text, &end, cLocale());
    rangeError = (errno == ERANGE);
    errno = savedErrno;
    if (consumed != nullptr)
        *consumed = static_cast<size_t>(end - text);
    return value;
}

std::string intText(long long value)
{
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string uintText(unsigned long long value)
{
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string generalText(double value, int significantDigits)
{
    char buffer[512];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value,
                                      std::chars_format::general, significantDigits);
    return std::string(buffer, result.ptr);
}

std::string fixedText(double value, int decimals)
{
    // Fixed notation of a double can need more than 300 digits before the point.
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value,
                                      std::chars_format::fixed, decimals);
    // 1e308 with 2 decimals takes 312 characters and fits; with 100 decimals it needs 410, so 17
    // significant digits are written instead.
    if (result.ec != std::errc())
        return generalText(value, 17);
    return std::string(buffer, result.ptr);
}

} // namespace qvnum
