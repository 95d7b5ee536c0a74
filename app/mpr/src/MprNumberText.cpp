/*
 * Turns numbers into text in three forms, each replacing non-finite input and zero with a fixed
 * zero text before any formatting.
 */
#include "MprNumberText.h"

#include "QVNumberText.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

TQVString MprDecimalText(float value)
{
    if (!std::isfinite(value) || value == 0.0f)
        return "0";
    // The shortest digits that give back the same float, as d.ddde+x.
    char buffer[64];
    const std::to_chars_result result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    if (result.ec != std::errc())
        return "0";
    // to_chars writes no terminator, so the end comes from result.ptr.
    const std::string scientific(buffer, result.ptr);
    const size_t e = scientific.find('e');
    const bool negative = scientific[0] == '-';
    std::string digits;
    for (size_t i = negative ? 1 : 0; i < e; ++i)
        if (scientific[i] != '.')
            digits += scientific[i];
    const int exponent = std::atoi(scientific.c_str() + e + 1);
    // The same digits in plain decimal form.
    std::string plain;
    // 123.5 arrives as 1.235e+02: digits 1235, three of them whole, giving 123.5. 0.00123 arrives
    // as 1.23e-03 and gets two zeros after the point.
    if (exponent >= 0) {
        const size_t whole = static_cast<size_t>(exponent) + 1;
        if (digits.size() <= whole)
            plain = digits + std::string(whole - digits.size(), '0');
        else
            plain = digits.substr(0, whole) + "." + digits.substr(whole);
    } else {
        plain = "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
    }
    if (negative)
        plain.insert(plain.begin(), '-');
    // The sign and point count towards the 16, so 1e20 with its 21 digits stays 1e+20.
    return TQVString(plain.size() <= 16 ? plain : scientific);
}

TQVString MprTwoDecimalsText(float value)
{
    // What rounds to zero has no sign.
    if (!std::isfinite(value) || std::fabs(value) < 0.005f)
        return "0.00";
    return qvnum::fixedText(static_cast<double>(value), 2);
}

TQVString MprGeneralText(double value)
{
    // Negative zero compares equal to 0.0, so it loses its sign here.
    if (!std::isfinite(value) || value == 0.0)
        return "0";
    return qvnum::generalText(value, 6);
}
