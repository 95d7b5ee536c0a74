#include "QVLastError.h"

#include <cerrno>
#include <cstring>

namespace {

thread_local uint32_t t_lastError = 0;

// strerror_r comes in two flavours; both end up here.
[[maybe_unused]] const char* errorTextOf(int result, const char* buffer)
{
    return result == 0 ? buffer : "";
}

[[maybe_unused]] const char* errorTextOf(const char* result, const char*)
{
    return result != nullptr ? result : "";
}

} // namespace

uint32_t GetLastError()
{
    return t_lastError;
}

void SetLastError(uint32_t code)
{
    t_lastError = code;
}

TQVString GetErrorText(uint32_t code)
{
    if (code == 0)
        return TQVString();
    const int savedErrno = errno;
    const int value = static_cast<int>(code);
    // A code the system has no text for gives an empty text, not
    // "Unknown error N".
    if (value < 0 || strerrorname_np(value) == nullptr) {
        errno = savedErrno;
        return TQVString();
    }
    char buffer[256] = {};
    TQVString text(errorTextOf(strerror_r(value, buffer, sizeof buffer), buffer));
    errno = savedErrno;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}
