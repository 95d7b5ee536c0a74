// The container reader over any bytes. An odd first byte puts a valid magic
// and check word (for the key below) in front of the rest, so that the input
// reaches the block count, the cipher name and the blocks.

#include "QVException.h"
#include "QVFileDecryptor.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

namespace {

const char kKey[] = "3E1F0A9D2B4C6E8F1A3D5B7C9E0F2A4B";
// "Marbleto" encrypted with kKey.
const char kHead[] = "12 QVZENCRYPTED8 \xE0\x2A\x6A\x31\x07\xC8\x22\x3F";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string stream;
    if (size > 0 && (data[0] & 1) != 0)
        stream.assign(kHead, sizeof kHead - 1).append(reinterpret_cast<const char*>(data) + 1, size - 1);
    else
        stream.assign(reinterpret_cast<const char*>(data), size);

    static QVFileDecryptor decryptor{TQVString(kKey)};
    std::istringstream in(stream);
    std::ostringstream out;
    try {
        const bool ok = decryptor.decrypt(in, out);
        // Whatever was announced, never more comes out than went in.
        if (out.str().size() > stream.size())
            __builtin_trap();
        (void)ok;
    } catch (const QVException&) {
        // An unregistered cipher name is raised by design.
    }
    return 0;
}
