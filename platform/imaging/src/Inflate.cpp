/*
 * Unpacks raw deflate data with zlib, appending to the caller's vector chunk by chunk until the
 * stream ends, the input runs out or the output reaches the cap.
 */
#include "Inflate.h"

#include <zlib.h>

#include <limits>

namespace {

constexpr size_t kMaxInflated = size_t(256) << 20;

} // namespace

bool InflateDataset(const uint8_t* data, size_t size, std::vector<uint8_t>& out)
{
    if (data == nullptr || size == 0 || size > std::numeric_limits<uInt>::max())
        return false;
    z_stream stream{};
    // Negative window bits make zlib expect neither header nor checksum.
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
        return false;
    stream.next_in = const_cast<Bytef*>(data);
    stream.avail_in = static_cast<uInt>(size);
    const size_t start = out.size();
    int status = Z_OK;
    while (status == Z_OK) {
        const size_t produced = out.size() - start;
        if (produced >= kMaxInflated)
            break;
        // A 10,000-byte input gets 65,536-byte chunks, a 1 MiB input 4 MiB ones; the last shrinks
        // to what the cap leaves.
        const size_t chunk = std::min<size_t>(std::max<size_t>(size * 4, 1 << 16), kMaxInflated - produced);
        const size_t at = out.size();
        out.resize(at + chunk);
        stream.next_out = out.data() + at;
        stream.avail_out = static_cast<uInt>(chunk);
        status = inflate(&stream, Z_NO_FLUSH);
        out.resize(at + (chunk - stream.avail_out));
        if (status == Z_BUF_ERROR && stream.avail_in == 0)
            break;   // the input ends without the stream's end: take what came out
    }
    inflateEnd(&stream);
    // Input cut short still succeeds if it gave some bytes; output that fills the whole cap is
    // refused.
    return (status == Z_STREAM_END || status == Z_BUF_ERROR || status == Z_OK) && out.size() > start &&
           out.size() - start < kMaxInflated;
}
