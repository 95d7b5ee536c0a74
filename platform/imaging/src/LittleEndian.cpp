// Rewriting an object in place as an uncompressed Implicit VR Little Endian
// file, so that readers can take the samples straight from the bytes.

#include "DecodedImage.h"
#include "HdoRegistry.h"
#include "Jpeg2000Decoder.h"
#include "JpegFrameDecoder.h"
#include "ExportGuard.h"
#include "FileBytes.h"
#include "ZirivavApi.h"

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcpixel.h>

#include <cstring>
#include <vector>

namespace {

bool writeImplicitLittleEndian(DcmFileFormat& file, std::vector<uint8_t>& out)
{
    return WriteDicomFileBytes(file, EXS_LittleEndianImplicit, out);
}

// The native bytes of one frame's dataset after decompression; false when
// it cannot be decompressed.
bool nativeBytes(FramePixels& frame, std::vector<uint8_t>& bytes)
{
    if (DcmXfer(frame.Xfer).isEncapsulated()) {
        std::string error;
        if (IsJpeg2000(frame.Xfer)) {
            if (DecodeJpeg2000Frame(frame, error) != ZV_OK)
                return false;
        } else if (IsDcmtkJpeg(frame.Xfer)) {
            if (DecodeJpegFrame(frame, error) != ZV_OK)
                return false;
        } else {
            RegisterDecoders();
            if (frame.Dataset->chooseRepresentation(EXS_LittleEndianExplicit, nullptr).bad())
                return false;
        }
    }
    DcmElement* element = nullptr;
    Uint8* data = nullptr;
    if (frame.Dataset->findAndGetElement(DCM_PixelData, element).bad() || element == nullptr ||
        element->getUint8Array(data).bad() || data == nullptr)
        return false;
    bytes.assign(data, data + element->getLength());
    return true;
}

// The whole object with native pixel data in the host's byte order; a
// negative status when a frame is missing or cannot be decompressed.
int16_t buildNativeObject(DicomObject& object, const LockedBlock& block, DcmFileFormat& result)
{
    result = object.File();
    DcmDataset& target = *result.getDataset();
    DropCompressedIcon(target);
    // Nothing but the header: rewritten as it is, unless its elements break
    // off before any pixel data, when the rewrite would make a sound file
    // without an image of a damaged one.
    if (!object.Scan().HasPixelData)
        return object.Scan().HeaderTruncated ? ZV_ERR_DAMAGED : ZV_OK;
    const int32_t frames = object.FrameCount();
    Uint16 rows = 0, columns = 0, samples = 1, bitsAllocated = 0;
    object.Dataset().findAndGetUint16(DCM_Rows, rows);
    object.Dataset().findAndGetUint16(DCM_Columns, columns);
    object.Dataset().findAndGetUint16(DCM_SamplesPerPixel, samples);
    object.Dataset().findAndGetUint16(DCM_BitsAllocated, bitsAllocated);
    const size_t frameBytes = (size_t(rows) * columns * samples * bitsAllocated + 7) / 8;
    if (frameBytes == 0)
        return ZV_ERR_UNSUPPORTED;

    std::vector<uint8_t> all;
    all.reserve(frameBytes * size_t(frames));
    for (int32_t f = 0; f < frames; ++f) {
        FramePixels frame = object.ExtractFrame(block.Data(), block.Size(), f);
        if (frame.Status != ZV_OK)
            return frame.Status;
        std::vector<uint8_t> bytes;
        if (!nativeBytes(frame, bytes) || bytes.size() < frameBytes)
            return ZV_ERR_DECODE;
        all.insert(all.end(), bytes.begin(), bytes.begin() + std::ptrdiff_t(frameBytes));
        if (f == 0) {
            // Decompression may change the colour model and the sample order.
            OFString photometric;
            Uint16 planar = 0;
            if (frame.Dataset->findAndGetOFString(DCM_PhotometricInterpretation, photometric).good())
                target.putAndInsertString(DCM_PhotometricInterpretation, photometric.c_str());
            if (frame.Dataset->findAndGetUint16(DCM_PlanarConfiguration, planar).good())
                target.putAndInsertUint16(DCM_PlanarConfiguration, planar);
        }
    }
    if (all.size() % 2 != 0)
        all.push_back(0);
    target.findAndDeleteElement(DCM_PixelData);
    auto* pixels = new DcmPixelData(DcmTag(DCM_PixelData, bitsAllocated > 8 ? EVR_OW : EVR_OB));
    OFCondition status;
    if (bitsAllocated > 8) {
        Uint16* words = nullptr;
        status = pixels->createUint16Array(static_cast<Uint32>(all.size() / 2), words);
        if (status.good())
            std::memcpy(words, all.data(), all.size());
    } else {
        status = pixels->putUint8Array(all.data(), static_cast<unsigned long>(all.size()));
    }
    if (status.bad()) {
        delete pixels;
        return ZV_ERR_MEMORY;
    }
    target.insert(pixels, true);
    return ZV_OK;
}

} // namespace

extern "C" {

int16_t P_GetDOImVrLittleEndian(HGLOBAL hdo)
try {
    // The handle stays this call's until its bytes are replaced.
    HandleLock handleLock(hdo);
    std::vector<uint8_t> bytes;
    {
        ObjectAccess access(hdo);
        if (!access.Ok())
            return access.Status();
        DicomObject& object = access.Object();
        const DcmXfer xfer(object.Xfer());
        if (!xfer.isEncapsulated() && xfer.getByteOrder() != EBO_BigEndian && !object.Inflated())
            return ZV_OK;   // already little endian and uncompressed
        DcmFileFormat file;
        const int16_t status = buildNativeObject(object, access.Block(), file);
        if (status != ZV_OK)
            return status;
        if (!writeImplicitLittleEndian(file, bytes))
            return ZV_ERR_MEMORY;
    }
    // The block keeps its handle; a block the caller still holds locked
    // cannot change size and is left as it was.
    if (GlobalReAlloc(hdo, bytes.size(), GMEM_MOVEABLE) == nullptr)
        return ZV_ERR_MEMORY;
    void* data = GlobalLock(hdo);
    if (data == nullptr)
        return ZV_ERR_MEMORY;
    std::memcpy(data, bytes.data(), bytes.size());
    GlobalUnlock(hdo);
    return ZV_OK;
} catch (...) {
    return CurrentExceptionStatus();
}

} // extern "C"
