// The frame table of encapsulated pixel data: one (length, offset) pair for
// the Basic Offset Table item, then one pair per frame. Offsets count from the
// first byte of the file. A frame of one fragment is that item's value (after
// its 8-byte item header), as the archive's "|OFFSETS" answer gives it; a
// frame of several fragments is its items from the first one's item header
// to the end of the last one's value, so that the frame's bytes carry the
// item headers that tell its fragments apart. When the fragments cannot be
// assigned to frames, one pair per item, as the archive gives them.

#include "DicomObject.h"
#include "HdoRegistry.h"
#include "ExportGuard.h"
#include "ZirivavApi.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <limits>

namespace {

// A file mapped read-only for the scan.
class MappedFile {
public:
    explicit MappedFile(const char* name)
    {
        const int fd = ::open(name, O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return;
        struct stat info {};
        if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
            void* map = ::mmap(nullptr, size_t(info.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
            if (map != MAP_FAILED) {
                data_ = static_cast<const uint8_t*>(map);
                size_ = size_t(info.st_size);
            }
        }
        ::close(fd);
    }
    ~MappedFile()
    {
        if (data_ != nullptr)
            ::munmap(const_cast<uint8_t*>(data_), size_);
    }
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    const uint8_t* Data() const { return data_; }
    size_t Size() const { return size_; }

private:
    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
};

int16_t appendItems(const uint8_t* data, size_t size, TFrameTable& lengths, TFrameTable& offsets)
{
    const DicomByteScan scan = ScanDicomBytes(data, size);
    if (!scan.Recognised || !scan.Walked)
        return ZV_ERR_NOT_DICOM;
    if (!scan.HasPixelData)
        return ZV_ERR_NO_PIXELS;
    if (!scan.Encapsulated || scan.Items.empty())
        return 0;
    const size_t before = lengths.size();
    const auto count = [&] { return static_cast<int16_t>(lengths.size() - before); };
    // Appends the pair of bytes [offset, offset + length); false when a value
    // does not fit the table's 32-bit entries or the count its 16-bit result.
    const auto appendPair = [&](uint64_t length, uint64_t offset) {
        constexpr uint64_t largest = uint64_t(std::numeric_limits<int32_t>::max());
        if (length > largest || offset > largest || count() == std::numeric_limits<int16_t>::max())
            return false;
        lengths.push_back(static_cast<int32_t>(length));
        offsets.push_back(static_cast<int32_t>(offset));
        return true;
    };
    const EncapsulatedItem& table = scan.Items[0];
    if (!appendPair(table.Length, table.ValueOffset))
        return count();

    DicomObject object(data, size);
    const FrameItemPlan plan = object.Readable() ? object.FrameItems(data) : FrameItemPlan{};
    if (plan.Frames.empty()) {
        for (size_t i = 1; i < scan.Items.size(); ++i)
            if (!appendPair(scan.Items[i].Length, scan.Items[i].ValueOffset))
                break;
        return count();
    }
    constexpr uint64_t itemHeaderBytes = 8;
    for (const FrameItemSpan& span : plan.Frames) {
        const EncapsulatedItem& first = scan.Items[span.First];
        const EncapsulatedItem& last = scan.Items[span.End - 1];
        const bool ok = span.End - span.First == 1
                            ? appendPair(first.Length, first.ValueOffset)
                            : appendPair(last.ValueOffset + last.Length - (first.ValueOffset - itemHeaderBytes),
                                         first.ValueOffset - itemHeaderBytes);
        if (!ok)
            break;
    }
    return count();
}

} // namespace

extern "C" {

int16_t P_GetFrameOffsets(HGLOBAL hdo, const char* fileName, TFrameTable* lengths, TFrameTable* offsets)
try {
    if (lengths == nullptr || offsets == nullptr)
        return ZV_ERR_ARGUMENT;
    if (IsObjectHandle(hdo)) {
        std::lock_guard<std::recursive_mutex> lock(LibraryMutex());
        LockedBlock block(hdo);
        if (!block.Valid())
            return ZV_ERR_NO_OBJECT;
        return appendItems(block.Data(), block.Size(), *lengths, *offsets);
    }
    if (fileName == nullptr || *fileName == '\0')
        return ZV_ERR_NO_OBJECT;
    MappedFile file(fileName);
    if (file.Data() == nullptr)
        return ZV_ERR_FILE;
    return appendItems(file.Data(), file.Size(), *lengths, *offsets);
} catch (...) {
    return CurrentExceptionStatus();
}

} // extern "C"
