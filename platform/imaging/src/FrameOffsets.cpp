// The frame table of encapsulated pixel data: one (length, offset) pair per
// item, in file order, the Basic Offset Table item first. Offsets count from
// the first byte of the file and point at the item's value, after its 8-byte
// item header; the archive's "|OFFSETS" answer follows the same convention.

#include "DicomByteScanner.h"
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
    if (!scan.Encapsulated)
        return 0;
    int16_t count = 0;
    for (const EncapsulatedItem& item : scan.Items) {
        if (item.ValueOffset > size_t(std::numeric_limits<int32_t>::max()) ||
            item.Length > uint32_t(std::numeric_limits<int32_t>::max()) || count == std::numeric_limits<int16_t>::max())
            break;
        lengths.push_back(static_cast<int32_t>(item.Length));
        offsets.push_back(static_cast<int32_t>(item.ValueOffset));
        ++count;
    }
    return count;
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
