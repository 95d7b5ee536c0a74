/*
 * Replaces a DICOM file that wraps another one by its unwrapped content. The SOP Class UID in the
 * file's first bytes decides whether there is anything to do and whether the payload is
 * compressed, encrypted or both. One byte vector carries the data from step to step: whole file,
 * payload, decrypted bytes, inflated bytes. The result must itself yield a SOP Class UID before it
 * replaces the file, so a failure in an earlier step leaves the original as it was.
 */
#include "QVWrappedFile.h"

#include "FileDescriptor.h"
#include "QVException.h"
#include "QVFileDecryptor.h"
#include "QVLog.h"
#include "WriteFileSafely.h"

#include <zlib.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <istream>
#include <new>
#include <sstream>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

namespace {

enum class Payload { Compressed, Encrypted, CompressedEncrypted };

// For a UID outside the table the answer is false and `payload` keeps its value. The comparison is
// exact, so callers trim the stored padding first.
bool payloadOf(const TQVString& uid, Payload& payload)
{
    static const struct {
        const char* uid;
        Payload payload;
    } kClasses[] = {
        {"1.2.840.3333.1010", Payload::Compressed},
        {"1.2.840.3333.1020", Payload::Encrypted},
        {"1.2.840.3333.1030", Payload::CompressedEncrypted},
        {"1.2.840.3333.1040", Payload::CompressedEncrypted},
        {"1.2.840.3333.1050", Payload::CompressedEncrypted},
        {"1.2.840.3333.1060", Payload::Compressed},
    };
    for (const auto& entry : kClasses) {
        if (uid == entry.uid) {
            payload = entry.payload;
            return true;
        }
    }
    return false;
}

// Blanks and control characters off both ends.
TQVString trimmedUid(const TQVString& text)
{
    // The cast matters where char is signed: bytes from 0x80 up would otherwise be negative and be
    // trimmed too.
    size_t first = 0;
    size_t last = text.size();
    while (first < last && static_cast<unsigned char>(text[first]) <= 0x20)
        ++first;
    while (last > first && static_cast<unsigned char>(text[last - 1]) <= 0x20)
        --last;
    return TQVString(text.substr(first, last - first));
}

// Reads exactly `count` bytes at `offset`; false on an error or an early end.
bool readAt(int fd, uint8_t* into, size_t count, off_t offset)
{
    while (count > 0) {
        const ssize_t got = ::pread(fd, into, count, offset);
        // A signal that interrupts the call before any byte arrives is no failure; the same read
        // is tried again.
        if (got < 0 && errno == EINTR)
            continue;
        // 0 means the file ended before `count` bytes were read, for instance because it shrank
        // after its size was taken.
        if (got <= 0)
            return false;
        into += got;
        count -= static_cast<size_t>(got);
        offset += got;
    }
    return true;
}

// An input stream buffer over bytes held elsewhere (no copy).
class MemoryBuffer : public std::streambuf
{
public:
    MemoryBuffer(const uint8_t* bytes, size_t length)
    {
        // setg() wants non-const pointers, but no put area is set, so nothing is written through
        // them. The bytes must outlive this buffer.
        char* begin = const_cast<char*>(reinterpret_cast<const char*>(bytes));
        setg(begin, begin, begin + length);
    }
};

// Inflates a zlib or gzip stream (told apart by its header) into `out`.
// False for anything that is not one whole valid stream, and for output
// beyond `limit` bytes.
bool inflatePayload(const uint8_t* in, size_t length, uint64_t limit, std::vector<uint8_t>& out)
{
    z_stream zs{};
    // 15 selects the largest window (32 KB); adding 32 makes zlib detect a zlib or gzip header by
    // itself.
    if (inflateInit2(&zs, 15 + 32) != Z_OK)
        return false;
    // Frees zlib's state on each way out, including an exception from growing `out`.
    struct End
    {
        z_stream* zs;
        ~End() { inflateEnd(zs); }
    } end{&zs};

    out.clear();
    std::vector<uint8_t> chunk(256 * 1024);
    size_t fed = 0;
    for (;;) {
        if (zs.avail_in == 0 && fed < length) {
            // avail_in is an unsigned int, so input longer than UINT_MAX bytes is fed in several
            // pieces.
            const size_t step = std::min<size_t>(length - fed, UINT_MAX);
            zs.next_in = const_cast<Bytef*>(in + fed);
            zs.avail_in = static_cast<uInt>(step);
            fed += step;
        }
        zs.next_out = chunk.data();
        zs.avail_out = static_cast<uInt>(chunk.size());
        const int ret = inflate(&zs, Z_NO_FLUSH);
        const size_t produced = chunk.size() - zs.avail_out;
        // Tested before appending, so `out` never grows beyond the limit. With a limit of
        // 1,000,000, three full chunks make 786,432 bytes and a fourth full one is refused.
        if (out.size() + produced > limit)
            return false;
        out.insert(out.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(produced));
        // Bytes behind the end of the stream, such as a padding byte, are not looked at.
        if (ret == Z_STREAM_END)
            return true;
        // A cut-off stream may first give Z_OK for its last bytes; the next call, with no input
        // left, then ends up here.
        if (ret == Z_BUF_ERROR) {
            // No progress possible: the input is used up before the stream's end.
            if (zs.avail_in == 0 && fed >= length)
                return false;
            continue;
        }
        if (ret != Z_OK)
            return false;
    }
}

// Replaces the file by `bytes` in one step, so that the file is at every
// moment either the old or the new one; it keeps its mode and owner (0777
// asks for no bits to be taken away).
bool replaceFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::string error;
    const std::string_view content(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (WriteFileSafely(path, content, 0777, error) == FileWriteEnd::Written)
        return true;
    QV_LOG(QV_LOG_ERROR, "Cannot replace the file by its unwrapped content: " << error);
    return false;
}

int unwrap(const TQVString& fileName, const TQVString& key, const QVSopClassUidReader& uidReader,
           uint64_t inflateLimit)
{
    struct stat status {};
    if (fileName.empty() || ::stat(fileName.c_str(), &status) != 0 || S_ISDIR(status.st_mode))
        return WRAPPED_MISSING;

    // The target of a symbolic link is what gets replaced.
    std::string path = fileName;
    // realpath() allocates the result, hence the free(). If it fails, the given name is used as it
    // is.
    if (char* resolved = ::realpath(fileName.c_str(), nullptr)) {
        path = resolved;
        std::free(resolved);
    }

    // The descriptor is only read from, but asking for write access makes a write-protected file
    // fail here, before any work is done.
    FileDescriptor fd(::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY));
    if (fd.get() < 0)
        return WRAPPED_NOT_OPENABLE;
    // LOCK_NB gives up at once when another open of the file holds a lock, instead of waiting for
    // it.
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0)
        return WRAPPED_NOT_OPENABLE;
    // Asked again on the open descriptor, because the path may have come to name another file
    // since stat().
    if (::fstat(fd.get(), &status) != 0)
        return WRAPPED_EMPTY;
    if (!S_ISREG(status.st_mode))
        return WRAPPED_NOT_OPENABLE;
    if (status.st_size <= 0)
        return WRAPPED_EMPTY;
    const uint64_t size = static_cast<uint64_t>(status.st_size);
    // Keeps the later casts to size_t and the signed offsets in range.
    if (size > SIZE_MAX / 2)
        return WRAPPED_DECRYPT_FAILED;

    // Only the prefix is read at first, so a file that wraps nothing costs no more than that,
    // however large it is.
    const size_t prefixLength = static_cast<size_t>(std::min<uint64_t>(WrappedPrefixSize, size));
    std::vector<uint8_t> data;
    try {
        data.resize(prefixLength);
    } catch (const std::bad_alloc&) {
        return WRAPPED_NO_MEMORY;
    }
    if (!readAt(fd.get(), data.data(), prefixLength, 0))
        return WRAPPED_EMPTY;

    TQVString uid;
    // The result is not needed: when no UID is found the text is empty, matches no class, and the
    // file counts as fine without a change.
    if (uidReader)
        uidReader(data.data(), data.size(), uid);
    Payload payload = Payload::Compressed;
    if (!payloadOf(trimmedUid(uid), payload))
        return WRAPPED_OK;

    try {
        data.resize(static_cast<size_t>(size));
    } catch (const std::bad_alloc&) {
        return WRAPPED_DECRYPT_FAILED;
    }
    // resize() kept the prefix, so only the bytes after it are read.
    if (size > prefixLength &&
        !readAt(fd.get(), data.data() + prefixLength, static_cast<size_t>(size) - prefixLength,
                static_cast<off_t>(prefixLength)))
        return WRAPPED_EMPTY;

    // The offset can lie past the end when the tag is found close to it: in 20 bytes, a tag at 13
    // with "UN" gives 25. An offset equal to the size passes and leaves an empty payload.
    const int64_t offset = FindWrappedPayload(data.data(), data.size());
    if (offset < 0 || static_cast<uint64_t>(offset) > size)
        return WRAPPED_NO_PAYLOAD;
    data.erase(data.begin(), data.begin() + offset);

    // Decryption comes before inflating, since for the combined classes the compressed stream lies
    // inside the encrypted container.
    if (payload == Payload::Encrypted || payload == Payload::CompressedEncrypted) {
        try {
            TQVString upperKey = key;
            // Works on a copy, so the caller's key keeps its case.
            upperKey.toUpper();
            QVFileDecryptor decryptor(upperKey);
            MemoryBuffer source(data.data(), data.size());
            std::istream container(&source);
            std::ostringstream plain;
            if (!decryptor.decrypt(container, plain))
                return WRAPPED_DECRYPT_FAILED;
            const std::string bytes = std::move(plain).str();
            data.assign(bytes.begin(), bytes.end());
        } catch (...) {
            return WRAPPED_NO_MEMORY;
        }
    }

    if (payload == Payload::Compressed || payload == Payload::CompressedEncrypted) {
        try {
            std::vector<uint8_t> inflated;
            if (!inflatePayload(data.data(), data.size(), inflateLimit, inflated))
                return WRAPPED_INFLATE_FAILED;
            data.swap(inflated);
        } catch (const std::bad_alloc&) {
            return WRAPPED_NO_MEMORY;
        }
    }

    TQVString plainUid;
    const int status16 = uidReader ? uidReader(data.data(), data.size(), plainUid) : -1;
    // Last check before the file is overwritten: content without a readable UID is rejected.
    if (status16 < 0 || trimmedUid(plainUid).empty())
        return WRAPPED_NOT_DICOM;

    if (!replaceFile(path, data))
        return WRAPPED_NOT_OPENABLE;
    return WRAPPED_OK;
}

} // namespace

int64_t FindWrappedPayload(const uint8_t* bytes, size_t length)
{
    // A tag must start before the last 6 bytes (i < length - 6), which no
    // position does in a shorter input.
    if (bytes == nullptr || length <= 6)
        return -1;
    const size_t end = length - 6;
    size_t i = 0;
    while (i < end) {
        // memchr jumps straight to the next possible first byte, which keeps the scan quick on
        // large files.
        const void* hit = std::memchr(bytes + i, 0x11, end - i);
        if (hit == nullptr)
            return -1;
        i = static_cast<size_t>(static_cast<const uint8_t*>(hit) - bytes);
        // These are the bytes of tag (9911,1010) in little-endian order. Staying below `end` keeps
        // i + 5 inside the input.
        if (bytes[i + 1] == 0x99 && bytes[i + 2] == 0x10 && bytes[i + 3] == 0x10) {
            // With an explicit "UN" the value follows tag (4), type (2), reserved (2) and length
            // (4), 12 bytes in all; without it, tag and length take 8. A tag at 100 gives 112 or
            // 108.
            const bool explicitUn = bytes[i + 4] == 'U' && bytes[i + 5] == 'N';
            return static_cast<int64_t>(i) + (explicitUn ? 12 : 8);
        }
        // One byte only, since the real tag may begin right behind a false hit, as in 11 11 99 10
        // 10.
        ++i;
    }
    return -1;
}

int ReadWrappedObject(const TQVString& fileName, const TQVString& key, const QVSopClassUidReader& uidReader,
                      uint64_t inflateLimit)
{
    // Turns whatever unwrap() raises into a status code, so callers have only return values to
    // handle.
    try {
        return unwrap(fileName, key, uidReader, inflateLimit);
    } catch (const std::bad_alloc&) {
        return WRAPPED_NO_MEMORY;
    } catch (const std::exception& e) {
        QV_LOG(QV_LOG_ERROR, "Unwrapping [" << fileName << "] failed: " << e.what());
        return WRAPPED_NO_MEMORY;
    } catch (...) {
        QV_LOG(QV_LOG_ERROR, "Unwrapping [" << fileName << "] failed.");
        return WRAPPED_NO_MEMORY;
    }
}
