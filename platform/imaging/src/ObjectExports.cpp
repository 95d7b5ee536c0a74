// Entry points that read an object handle's header: texts, numbers, values
// inside sequences, binary values, the pixel data offset, and the end of a
// handle's life.

#include "DecodedFrameCache.h"
#include "DicomValues.h"
#include "HdoRegistry.h"
#include "ExportGuard.h"
#include "ZirivavApi.h"

#include <dcmtk/dcmdata/dcsequen.h>

#include <limits>

namespace {

// Copies the value bytes of an element (little-endian, the host's order).
bool valueBytes(DcmElement& element, std::vector<uint8_t>& out)
{
    // The length counts bytes, not values. An empty value, or the undefined-length marker that
    // would otherwise be taken as a byte count, gives false, which callers report as
    // ZV_ERR_ABSENT.
    const Uint32 length = element.getLength();
    out.clear();
    if (length == 0 || length == DCM_UndefinedLength)
        return false;
    Uint8* bytes = nullptr;
    switch (element.getVR()) {
    case EVR_OB:
    case EVR_OW:
    case EVR_ox:
    case EVR_UN:
    case EVR_OF:
    case EVR_OD:
    case EVR_OL:
    case EVR_OV:
        if (element.getUint8Array(bytes).bad() || bytes == nullptr)
            return false;
        out.assign(bytes, bytes + length);
        return true;
    // EVR_xs and EVR_lt are the toolkit's undecided kinds (signed or unsigned words), read here as
    // unsigned. The pointer is cast to bytes before the length is added because the length is in
    // bytes: a length of 4 is two words, and adding 4 to the word pointer would run to 8 bytes.
    case EVR_US:
    case EVR_xs:
    case EVR_lt: {
        Uint16* words = nullptr;
        if (element.getUint16Array(words).bad() || words == nullptr)
            return false;
        out.assign(reinterpret_cast<uint8_t*>(words), reinterpret_cast<uint8_t*>(words) + length);
        return true;
    }
    case EVR_SS: {
        Sint16* words = nullptr;
        if (element.getSint16Array(words).bad() || words == nullptr)
            return false;
        out.assign(reinterpret_cast<uint8_t*>(words), reinterpret_cast<uint8_t*>(words) + length);
        return true;
    }
    // Other VRs, UL, FL and FD among them, are handed out as the characters ElementText makes of
    // them and not as binary numbers. No terminating zero is added, so the reader needs the length
    // as well.
    default: {
        std::string text;
        if (!ElementText(element, text) || text.empty())
            return false;
        out.assign(text.begin(), text.end());
        return true;
    }
    }
}

// One value of an element named by a path that may lead through sequence items. The arguments are
// checked before the handle is opened, so a bad path gives ZV_ERR_ARGUMENT whatever the handle.
// The reader fills a local result, so the caller's value stays untouched unless 1 is returned.
template <typename T, typename Reader>
int16_t readByPath(HGLOBAL hdo, const char* path, T* value, Reader reader)
{
    std::vector<TagPathStep> steps;
    if (value == nullptr || !ParseTagPath(path, steps))
        return ZV_ERR_ARGUMENT;
    ObjectAccess access(hdo);
    if (!access.Ok())
        return access.Status();
    DcmElement* element = FindElementByPath(access.Dataset(), steps);
    T result{};
    if (element == nullptr || !reader(*element, result))
        return ZV_ERR_ABSENT;
    *value = result;
    return 1;
}

// One value of a top-level element, read by the given reader.
template <class T, class Reader>
int16_t readByTag(HGLOBAL hdo, uint16_t group, uint16_t element, T* value, Reader reader)
{
    if (value == nullptr)
        return ZV_ERR_ARGUMENT;
    ObjectAccess access(hdo);
    if (!access.Ok())
        return access.Status();
    DcmElement* found = access.Object().Find(group, element);
    T result{};
    if (found == nullptr || !reader(*found, result))
        return ZV_ERR_ABSENT;
    *value = result;
    return 1;
}

} // namespace

extern "C" {

int16_t P_GetDOString(HGLOBAL hdo, uint16_t group, uint16_t element, char* buffer, int32_t maxLength)
try {
    if (buffer == nullptr || maxLength <= 0)
        return ZV_ERR_ARGUMENT;
    ObjectAccess access(hdo);
    if (!access.Ok())
        return access.Status();
    DcmElement* found = access.Object().Find(group, element);
    std::string text;
    if (found == nullptr || !ElementText(*found, text))
        return ZV_ERR_ABSENT;
    return CopyText(text, buffer, maxLength);
} catch (...) {
    return CurrentExceptionStatus();
}

// The counterpart of P_GetDOString for elements inside sequences: the path is parsed first, then
// followed from the dataset, and the text goes through the same ElementText and CopyText steps.
int16_t P_GetDOStringSq(HGLOBAL hdo, const char* path, char* buffer, int32_t maxLength)
try {
    std::vector<TagPathStep> steps;
    if (buffer == nullptr || maxLength <= 0 || !ParseTagPath(path, steps))
        return ZV_ERR_ARGUMENT;
    ObjectAccess access(hdo);
    if (!access.Ok())
        return access.Status();
    DcmElement* found = FindElementByPath(access.Dataset(), steps);
    std::string text;
    if (found == nullptr || !ElementText(*found, text))
        return ZV_ERR_ABSENT;
    return CopyText(text, buffer, maxLength);
} catch (...) {
    return CurrentExceptionStatus();
}

int16_t P_GetDOInt(HGLOBAL hdo, uint16_t group, uint16_t element, int32_t* value)
try {
    // Number of Frames: what the pixel data holds, so no caller sizes or
    // loops by a count the file cannot hold.
    if (group == 0x0028 && element == 0x0008 && value != nullptr) {
        ObjectAccess access(hdo);
        if (!access.Ok())
            return access.Status();
        // The element must be present even though its own value is not used; without it the answer
        // is ZV_ERR_ABSENT and not a count worked out from the pixel data.
        if (access.Object().Find(group, element) == nullptr)
            return ZV_ERR_ABSENT;
        *value = access.Object().FrameCount();
        return 1;
    }
    // A null value for Number of Frames also arrives here, where readByTag turns it down.
    return readByTag(hdo, group, element, value, [](DcmElement& e, int32_t& v) { return ElementInt(e, v); });
} catch (...) {
    return CurrentExceptionStatus();
}

int16_t P_GetDOIntSq(HGLOBAL hdo, const char* path, int32_t* value)
try {
    return readByPath(hdo, path, value, [](DcmElement& e, int32_t& v) { return ElementInt(e, v); });
} catch (...) {
    return CurrentExceptionStatus();
}

int16_t P_GetDOFloat(HGLOBAL hdo, uint16_t group, uint16_t element, double* value)
try {
    return readByTag(hdo, group, element, value, [](DcmElement& e, double& v) { return ElementFloat(e, v); });
} catch (...) {
    return CurrentExceptionStatus();
}

int16_t P_GetDOFloatSq(HGLOBAL hdo, const char* path, double* value)
try {
    return readByPath(hdo, path, value, [](DcmElement& e, double& v) { return ElementFloat(e, v); });
} catch (...) {
    return CurrentExceptionStatus();
}

// Counts the items of a top-level sequence. A sequence that is present but has no items returns 1
// with a count of 0, which sets it apart from a missing one (ZV_ERR_ABSENT).
int16_t P_GetDOSeq(HGLOBAL hdo, uint16_t group, uint16_t element, int32_t* itemCount)
try {
    if (itemCount == nullptr)
        return ZV_ERR_ARGUMENT;
    ObjectAccess access(hdo);
    if (!access.Ok())
        return access.Status();
    DcmSequenceOfItems* sequence = nullptr;
    if (access.Dataset().findAndGetSequence(DcmTagKey(group, element), sequence).bad() || sequence == nullptr)
        return ZV_ERR_ABSENT;
    *itemCount = static_cast<int32_t>(sequence->card());
    return 1;
} catch (...) {
    return CurrentExceptionStatus();
}

// Returns the address of a copy of the value that the handle's registry entry owns, so the caller
// must not free it. Status codes come back through the same integer, and a caller has to rule them
// out before using it as a pointer.
intptr_t P_GetDoBinary(HGLOBAL hdo, uint16_t group, uint16_t element)
try {
    ObjectAccess access(hdo);
    if (!access.Ok())
        return access.Status();
    DcmElement* found = access.Object().Find(group, element);
    std::vector<uint8_t> bytes;
    if (found == nullptr || !valueBytes(*found, bytes))
        return ZV_ERR_ABSENT;
    // The copies are kept per tag, (0028,3006) under the key 0x00283006. Unchanged bytes reuse the
    // last copy and give the same address; changed bytes are added behind it, so an address handed
    // out earlier is not overwritten. Only the last copy is compared: values A, B, A leave three
    // copies.
    auto& versions = access.Entry().Binaries[(uint32_t(group) << 16) | element];
    if (versions.empty() || versions.back() != bytes)
        versions.push_back(std::move(bytes));
    return reinterpret_cast<intptr_t>(versions.back().data());
} catch (...) {
    return CurrentExceptionStatus();
}

// Builds the bytes afresh with valueBytes, as P_GetDoBinary does, so the two agree as long as the
// element does not change between the calls. No copy is stored in the entry.
int32_t P_GetDoBinaryLength(HGLOBAL hdo, uint16_t group, uint16_t element)
try {
    ObjectAccess access(hdo);
    if (!access.Ok())
        return access.Status();
    DcmElement* found = access.Object().Find(group, element);
    std::vector<uint8_t> bytes;
    if (found == nullptr || !valueBytes(*found, bytes))
        return ZV_ERR_ABSENT;
    return static_cast<int32_t>(std::min<size_t>(bytes.size(), size_t(std::numeric_limits<int32_t>::max())));
} catch (...) {
    return CurrentExceptionStatus();
}

int32_t P_GetDOOffsetEx(HGLOBAL hdo, int32_t* length)
try {
    ObjectAccess access(hdo);
    if (!access.Ok())
        return access.Status();
    const DicomByteScan& scan = access.Object().Scan();
    // The offset is tested before it is narrowed: 3000000000 would turn negative as a 32-bit
    // integer. An offset that is too large is refused, whereas a length that is too large is only
    // capped below.
    if (!scan.HasPixelData || access.Object().Inflated() ||
        scan.PixelValueOffset > size_t(std::numeric_limits<int32_t>::max()))
        return ZV_ERR_NO_PIXELS;
    if (length != nullptr)
        *length = static_cast<int32_t>(std::min<size_t>(scan.PixelAvailable, size_t(std::numeric_limits<int32_t>::max())));
    return static_cast<int32_t>(scan.PixelValueOffset);
} catch (...) {
    return CurrentExceptionStatus();
}

// Returns 1 for ordinary pixel data, 2 when there is only float (7FE0,0008) or double float
// (7FE0,0009) pixel data, and 0 for none. A truncated header is looked at last: it matters only
// when nothing was found, since the missing part might have held the pixel data.
int16_t P_GetDOPixelKind(HGLOBAL hdo)
try {
    ObjectAccess access(hdo);
    if (!access.Ok())
        return access.Status();
    DicomObject& object = access.Object();
    const DicomByteScan& scan = object.Scan();
    if (scan.HasPixelData || object.Find(0x7FE0, 0x0010) != nullptr)
        return 1;
    if (object.Find(0x7FE0, 0x0008) != nullptr || object.Find(0x7FE0, 0x0009) != nullptr)
        return 2;
    return scan.HeaderTruncated ? ZV_ERR_DAMAGED : 0;
} catch (...) {
    return CurrentExceptionStatus();
}

int16_t P_FreeOffisDataset(HGLOBAL hdo)
try {
    // A handle that IsObjectHandle does not accept counts as success, and nothing is dropped for
    // it.
    if (!IsObjectHandle(hdo))
        return ZV_OK;
    DropEntry(hdo);
    // The decoded frames of the handle (or of a frame's own block) go too.
    DecodedFrameCache::Instance().Drop(hdo);
    return ZV_OK;
} catch (...) {
    return CurrentExceptionStatus();
}

DcmFileFormat* P_OffisDatasetFromHDO(HGLOBAL hdo)
try {
    ObjectAccess access(hdo);
    if (!access.Ok())
        return nullptr;
    // The caller gets a copy of its own, independent of the handle, and gives it back through
    // P_DeleteFileFormat. Failures show only as a null pointer, without a status.
    return new DcmFileFormat(access.Object().File());
} catch (...) {
    return nullptr;
}

// Deletes a copy made by P_OffisDatasetFromHDO inside the library that allocated it. Null is
// accepted, as delete does nothing with it.
int16_t P_DeleteFileFormat(DcmFileFormat* fileObject)
try {
    delete fileObject;
    return ZV_OK;
} catch (...) {
    return CurrentExceptionStatus();
}

} // extern "C"
