// Any text as the service's answer: a number is accepted only when it is
// nothing but decimal digits within the signed 64-bit range, and then reads
// back to the same digits; "ok" only as exactly that.

#include "OndrelAnswer.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::optional<int64_t> number = ondrel::readAnswerNumber(text);
    if (number) {
        if (*number < 0 || text.empty() || text.size() > 20)
            std::abort();
        std::size_t first = text.find_first_not_of('0');
        const std::string digits = first == std::string_view::npos ? "0" : std::string(text.substr(first));
        if (std::to_string(*number) != digits)
            std::abort();
    }
    if (ondrel::readAnswerOk(text) != (text == "ok"))
        std::abort();
    return 0;
}
