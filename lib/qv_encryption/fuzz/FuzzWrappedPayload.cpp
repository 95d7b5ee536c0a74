// The search for the wrapped payload and the SOP Class UID reader over any
// bytes, short inputs included.

#include "QVWrappedFile.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/oflog/oflog.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // DCMTK reports every malformed input on stderr; the fuzzer needs no such noise.
    OFLog::configure(OFLogger::FATAL_LOG_LEVEL);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // An exact-size copy, so that any read beyond the input is caught.
    std::vector<uint8_t> bytes(data, data + size);
    const int64_t offset = FindWrappedPayload(bytes.data(), bytes.size());
    if (offset != -1) {
        // The tag starts before the last 6 bytes, 8 or 12 bytes before the offset.
        const bool explicitUn = offset >= 12 && std::memcmp(bytes.data() + offset - 12, "\x11\x99\x10\x10UN", 6) == 0;
        const bool implicit = !explicitUn && offset >= 8 && std::memcmp(bytes.data() + offset - 8, "\x11\x99\x10\x10", 4) == 0;
        const int64_t tag = explicitUn ? offset - 12 : offset - 8;
        if ((!explicitUn && !implicit) || tag + 6 >= static_cast<int64_t>(size))
            __builtin_trap();
    }

    TQVString uid;
    const int status = QVReadSopClassUid(bytes.data(), bytes.size(), uid);
    if (status < 0 && !uid.empty())
        __builtin_trap();
    return 0;
}
