#pragma once
// How the cloud library reads the service's answers: strictly. A number is
// decimal digits only that fit a signed 64-bit value, with nothing before or
// after them, written without leading zeros; "ok" is exactly that. Anything else is a failure.

#include <cstdint>
#include <optional>
#include <string_view>

namespace ondrel {

std::optional<int64_t> readAnswerNumber(std::string_view text);
bool readAnswerOk(std::string_view text);

} // namespace ondrel
