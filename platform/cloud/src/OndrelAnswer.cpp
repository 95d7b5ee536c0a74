/*
 * Accepts an answer only if the whole text has the expected form, so that a damaged or foreign
 * reply is not taken for an id.
 */
#include "OndrelAnswer.h"

#include <charconv>

namespace ondrel {

std::optional<int64_t> readAnswerNumber(std::string_view text)
{
    // One way to write each number: no leading zeros.
    if (text.empty() || (text.size() > 1 && text.front() == '0'))
        return std::nullopt;
    for (char c : text)
        if (c < '0' || c > '9')
            return std::nullopt;
    int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Digits alone may still overflow: 9223372036854775808 is one too large and ends here.
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

bool readAnswerOk(std::string_view text)
{
    return text == "ok";
}

} // namespace ondrel
