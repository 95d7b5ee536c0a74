// Any text as the service's answer: a number is accepted only when it is
// nothing but decimal digits without leading zeros within the signed 64-bit
// range, and so writes back to the same text; "ok" only as exactly that.

#include "OndrelAnswer.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::optional<int64_t> number = ondrel::readAnswerNumber(text);
    if (number && (*number < 0 || std::to_string(*number) != text))
        std::abort();
    if (ondrel::readAnswerOk(text) != (text == "ok"))
        std::abort();
    return 0;
}
