// Rendering a frame into its display bitmap: where the frame's pixels come
// from (the handle, the frame's own block, a file, a kept decoded frame),
// which window applies, and what is handed back for later calls.

#include "ByteFingerprint.h"
#include "DecodedFrameCache.h"
#include "DecodedImage.h"
#include "FrameRenderer.h"
#include "HdoRegistry.h"
#include "StateTexts.h"
#include "ExportGuard.h"
#include "ZirivavApi.h"

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcmetinf.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <string_view>

namespace {

// Turns a status into the user's first line of text for fail(). A status without a case of its own
// gets the not-DICOM text, so a new error code needs a case here to be reported as itself.
const char* firstLineOf(int16_t status)
{
    switch (status) {
    case ZV_ERR_ARGUMENT: return zv_text::kNoBitmap;
    case ZV_ERR_NO_OBJECT: return zv_text::kNoObject;
    case ZV_ERR_NOT_DICOM: return zv_text::kNotDicom;
    case ZV_ERR_NO_PIXELS: return zv_text::kNoPixelData;
    case ZV_ERR_INCOMPLETE: return zv_text::kIncomplete;
    case ZV_ERR_UNSUPPORTED: return zv_text::kUnsupported;
    case ZV_ERR_DECODE: return zv_text::kDecodeFailed;
    case ZV_ERR_FRAME: return zv_text::kNoFrame;
    case ZV_ERR_MEMORY: return zv_text::kNoMemory;
    case ZV_ERR_FILE: return zv_text::kFileUnreadable;
    case ZV_ERR_INTERNAL: return zv_text::kInternal;
    case ZV_ERR_DAMAGED: return zv_text::kDamaged;
    default: return zv_text::kNotDicom;
    }
}

// Fills whichever of the two texts the caller asked for and hands the status back unchanged, so
// that an error path is a single return statement. Either pointer may be null.
int16_t fail(std::string* stateText, std::string* stateTextMore, int16_t status, const std::string& detail)
{
    const char* firstLine = firstLineOf(status);
    if (stateText != nullptr)
        *stateText = firstLine;
    // A decoder's own text can be the first line itself (no pixel data); the
    // screen and the log showed it twice.
    if (stateTextMore != nullptr)
        *stateTextMore = detail == firstLine ? std::string() : detail;
    return status;
}

// Call it only inside a catch block, where the status is taken from the exception being handled.
int16_t FailedByException(std::string* stateText, std::string* stateTextMore) noexcept
{
    const int16_t status = CurrentExceptionStatus();
    // Assigning the texts can itself run out of memory; the inner catch then gives up the texts
    // and keeps the status, since an exception leaving a noexcept function would end the process.
    try {
        return fail(stateText, stateTextMore, status, std::string());
    } catch (...) {
        return status;
    }
}

// Asks the dataset first, then the meta header. A dataset that was not read from a stream has no
// original syntax, which is when the meta header's UID counts.
E_TransferSyntax transferSyntaxOf(DcmFileFormat& file)
{
    const E_TransferSyntax original = file.getDataset()->getOriginalXfer();
    if (original != EXS_Unknown)
        return original;
    OFString uid;
    if (file.getMetaInfo() != nullptr && file.getMetaInfo()->findAndGetOFString(DCM_TransferSyntaxUID, uid).good())
        return DcmXfer(uid.c_str()).getXfer();
    // Reached only when the UID is absent; a UID that is present is answered with what DcmXfer
    // makes of it.
    return EXS_LittleEndianExplicit;
}

uint64_t blockFingerprint(const LockedBlock& block)
{
    return ByteFingerprint(block.Data(), block.Size());
}

// Reads the file in one piece; an empty file counts as a failure, as does a short read. After a
// false return the vector may already have been resized, so its contents mean nothing.
bool readWholeFile(const std::string& name, std::vector<uint8_t>& bytes)
{
    std::ifstream file(name, std::ios::binary | std::ios::ate);
    if (!file)
        return false;
    // The file was opened at its end, so this position is the size; tellg gives -1 on failure,
    // which the next test catches together with 0.
    const std::streamoff size = file.tellg();
    if (size <= 0)
        return false;
    bytes.resize(static_cast<size_t>(size));
    file.seekg(0);
    return static_cast<bool>(file.read(reinterpret_cast<char*>(bytes.data()), size));
}

// The window of a greyscale render, and what it writes back.
WindowChoice chooseWindow(const ZvDecodedImage& image, const ModalityRescale& rescale, VoiLutParam* voi, tagCW* cw)
{
    // The first match wins: a lookup table, an automatic level asked for by the VOI record, that
    // record's own window, the caller's window record, and last an automatic level. The levels
    // computed on the way are written back to the records.
    WindowChoice choice;
    // The file's function holds for every window of the image.
    choice.Function = image.Transforms.Function;
    if (voi != nullptr) {
        // A table kind without data falls through to the window choices below. With data, neither
        // record is written, since no centre or width applies.
        if ((voi->Kind == 1 || voi->Kind == 6) && !voi->LutData.empty()) {
            choice.Lut = voi;
            return choice;
        }
        // Kinds 2 to 4 compute a level only while the width is not positive. The result is stored
        // in the record, so a later call with the same record and, say, width 400 takes the branch
        // below and keeps its levels; resetting the width to 0 asks for a new computation.
        if (voi->Width <= 0 && voi->Kind >= 2 && voi->Kind <= 4) {
            AutoLevelWindow(image, rescale, voi->Kind, choice.Centre, choice.Width);
            voi->Centre = choice.Centre;
            voi->Width = choice.Width;
            if (cw != nullptr) {
                cw->Centre = voi->Centre;
                cw->Width = voi->Width;
            }
            return choice;
        }
        if (voi->Width > 0) {
            choice.Centre = voi->Centre;
            choice.Width = voi->Width;
            if (cw != nullptr) {
                cw->Centre = voi->Centre;
                cw->Width = voi->Width;
            }
            return choice;
        }
    }
    // Reached without a VOI record, or with one that offers neither a table nor a window nor an
    // automatic kind.
    if (cw != nullptr && cw->Width > 0) {
        choice.Centre = cw->Centre;
        choice.Width = cw->Width;
        return choice;
    }
    // Kind 4 when the record's AutoLevel is set, otherwise kind 2, also without a record. The
    // width written back makes the next call with this record stop at the test above instead of
    // measuring the frame again.
    AutoLevelWindow(image, rescale, cw != nullptr && cw->AutoLevel != 0 ? 4 : 2, choice.Centre, choice.Width);
    if (cw != nullptr) {
        cw->Centre = choice.Centre;
        cw->Width = choice.Width;
    }
    return choice;
}

// A failed extraction passes its own status and detail on and is never handed to the decoder. Null
// means failure, and the caller reports status and detail.
std::unique_ptr<ZvDecodedImage> decodeOrFail(FramePixels& pixels, int16_t& status, std::string& detail)
{
    if (pixels.Status != ZV_OK) {
        status = pixels.Status;
        detail = pixels.Error;
        return nullptr;
    }
    return DecodeFrame(pixels, status, detail);
}

// The frame decoded straight from its bytes when the direct path takes it;
// null otherwise.
std::unique_ptr<ZvDecodedImage> decodeDirect(DcmItem& header, const NativeFrameBytes& bytes)
{
    // The image comes from NewDecodedImage and goes back through RecycleDecodedImage when the
    // direct path declines, so trying it first does not waste a buffer. Callers take null as the
    // signal to use the general extraction, not as an error.
    auto image = NewDecodedImage();
    if (DecodeNativeGrey(header, bytes, *image))
        return image;
    RecycleDecodedImage(std::move(image));
    return nullptr;
}

} // namespace

extern "C" {

// Finds the frame (the caller's kept one, the cache's, or a fresh decode), renders it, measures
// the density if asked, and only then hands out what is to be kept. The caller owns what it
// receives through keptFile and keptImage. The function's try block turns exceptions into a
// status, so none crosses the C interface.
int16_t P_GenerateLeadBitmap(HGLOBAL hdo, pBITMAPHANDLE bitmap, tagCtrl* ctrl, tagCW* cw, tagFrameData* frameData,
                             VoiLutParam* voi, const char* fileName, std::string* stateText,
                             std::string* stateTextMore, DcmFileFormat** laterFile, DcmFileFormat** keptFile,
                             ZvDecodedImage** keptImage, int32_t keepFile, int32_t keepImage, DensityRequest* density)
try {
    // Calls on the handle wait for each other (ObjectAccess); calls on other
    // handles run beside this one.
    if (bitmap == nullptr)
        return fail(stateText, stateTextMore, ZV_ERR_ARGUMENT, std::string());
    const int32_t frame = ctrl != nullptr ? ctrl->Frame : 0;
    if (frame < 0)
        return fail(stateText, stateTextMore, ZV_ERR_FRAME, zv_text::kDetailFrame + std::to_string(frame));

    // Stays empty when hdo is not an object handle, which later lets the file name be used. Once
    // made, it lasts to the end of the call, as the header and the pixel block are used through
    // it.
    std::optional<ObjectAccess> access;
    if (IsObjectHandle(hdo))
        access.emplace(hdo);
    // Frame 0 is read from the handle or file even when frame data is given; only later frames can
    // come from a block of their own.
    const bool fromFrameBlock = frame > 0 && frameData != nullptr && IsObjectHandle(frameData->FrameHDO);
    std::optional<LockedBlock> frameBlock;
    uint64_t frameBlockPrint = 0;
    if (fromFrameBlock) {
        frameBlock.emplace(frameData->FrameHDO);
        if (!frameBlock->Valid())
            return fail(stateText, stateTextMore, ZV_ERR_NO_OBJECT, std::string());
        // The handle remembers the fingerprints of its frames' blocks with
        // their write stamps: a frame shown again (cine) is not read twice.
        HdoEntry* owner = access && access->Ok() ? &access->Entry() : nullptr;
        // Taken before the block is hashed, so the stamp stored beside a fingerprint is never
        // newer than the bytes that were read.
        const uint64_t stamp = frameBlock->WriteStamp();
        if (owner != nullptr) {
            const auto known = owner->FrameBlockPrints.find(frameData->FrameHDO);
            if (known != owner->FrameBlockPrints.end() && frameBlock->Unwritten(known->second.first))
                frameBlockPrint = known->second.second;
        }
        // Zero stands for not known yet. A block whose fingerprint really is 0 is merely hashed
        // again on each call.
        if (frameBlockPrint == 0) {
            frameBlockPrint = blockFingerprint(*frameBlock);
            if (owner != nullptr)
                owner->FrameBlockPrints[frameData->FrameHDO] = {stamp, frameBlockPrint};
        }
    }

    // A kept decoded frame of the same bytes is windowed again as it is.
    const ZvDecodedImage* image = nullptr;
    // Reuse needs the same frame number, the same source block and the same version of its bytes:
    // the fingerprint for a frame block, the entry's Generation for a handle.
    if (keptImage != nullptr && *keptImage != nullptr && (*keptImage)->SourceBlock != nullptr &&
        (*keptImage)->Frame == frame) {
        const ZvDecodedImage* kept = *keptImage;
        if (fromFrameBlock) {
            if (kept->SourceBlock == frameData->FrameHDO && kept->Generation == frameBlockPrint)
                image = kept;
        } else if (access && access->Ok() && kept->SourceBlock == hdo) {
            // Generation is compared only after RefreshPixels has run, in the same order as before
            // the cache lookup further down.
            RefreshPixels(access->Entry(), access->Block());
            if (kept->Generation == access->Entry().Generation)
                image = kept;
        }
    }

    // Otherwise the library's own kept frame of the same bytes, else a decode.
    std::unique_ptr<ZvDecodedImage> decoded;
    std::shared_ptr<const ZvDecodedImage> shared;   // a frame the cache keeps
    DecodedFrameCache& cache = DecodedFrameCache::Instance();
    const bool callerKeeps = keepImage != 0 && keptImage != nullptr;
    const void* cacheBlock = nullptr;
    uint64_t cacheVersion = 0;
    // A caller that keeps the frame must own it, because it is modified and released to the caller
    // at the end; so it is taken out into decoded and then follows the path of a fresh decode.
    // Otherwise the frame is only shared, read-only, and decoded stays null. Null means a miss.
    auto fromCache = [&]() -> const ZvDecodedImage* {
        if (callerKeeps) {
            decoded = cache.Take(cacheBlock, frame, cacheVersion);
            return decoded.get();
        }
        shared = cache.Find(cacheBlock, frame, cacheVersion);
        return shared.get();
    };
    // A file read by name, parsed once; its object is the file object
    // behind the frame (copied only when the caller keeps one).
    std::vector<uint8_t> bytesFromName;
    std::unique_ptr<DicomObject> objectFromName;
    DcmFileFormat* sourceFile = nullptr;   // the file object behind the frame
    if (image == nullptr) {
        int16_t status = ZV_OK;
        std::string detail;
        if (fromFrameBlock) {
            // A file object passed in laterFile takes precedence over the handle's own.
            DcmFileFormat* header = laterFile != nullptr && *laterFile != nullptr ? *laterFile : nullptr;
            if (header == nullptr && access && access->Ok())
                header = &access->Object().File();
            if (header == nullptr)
                return fail(stateText, stateTextMore, ZV_ERR_NO_OBJECT, zv_text::kNoFileObject);
            // The frame's bytes and the header it is read with.
            const bool ownHeader = access && access->Ok() && header == &access->Object().File();
            cacheBlock = frameData->FrameHDO;
            // The same bytes can decode differently under another header, so the header's address
            // is mixed into the version. For the handle's own header its Generation is mixed in
            // too, so a change there misses the older entry although block and address are the
            // same.
            cacheVersion = frameBlockPrint ^ (uint64_t(reinterpret_cast<uintptr_t>(header)) * 0x9E3779B97F4A7C15ull) ^
                           (ownHeader ? access->Entry().Generation * 0xC2B2AE3D27D4EB4Full : 0);
            image = fromCache();
            if (image == nullptr) {
                const E_TransferSyntax xfer = transferSyntaxOf(*header);
                NativeFrameBytes native;
                if (LocateNativeFrameBlock(*header->getDataset(), xfer, frameBlock->Data(), frameBlock->Size(), native))
                    decoded = decodeDirect(*header->getDataset(), native);
                if (!decoded) {
                    FramePixels pixels =
                        FrameFromBlock(*header->getDataset(), xfer, frameBlock->Data(), frameBlock->Size(), frame);
                    decoded = decodeOrFail(pixels, status, detail);
                }
                if (decoded) {
                    // Needed after either way of decoding. A frame from the cache skips this,
                    // since it went through here before it was stored.
                    TakeFrameRescale(*header->getDataset(), frame, *decoded);
                    decoded->SourceBlock = frameData->FrameHDO;
                    // The plain fingerprint, not the mixed cache version: this is what the test of
                    // a kept frame compares on the next call.
                    decoded->Generation = frameBlockPrint;
                }
            }
            sourceFile = header;
        } else if (access) {
            if (!access->Ok())
                return fail(stateText, stateTextMore, access->Status(), std::string());
            RefreshPixels(access->Entry(), access->Block());
            cacheBlock = hdo;
            cacheVersion = access->Entry().Generation;
            image = fromCache();
            if (image == nullptr) {
                NativeFrameBytes native;
                if (access->Object().LocateNativeFrame(access->Block().Data(), access->Block().Size(), frame, native))
                    decoded = decodeDirect(access->Object().Dataset(), native);
                if (!decoded) {
                    FramePixels pixels =
                        access->Object().ExtractFrame(access->Block().Data(), access->Block().Size(), frame);
                    decoded = decodeOrFail(pixels, status, detail);
                }
                if (decoded) {
                    TakeFrameRescale(access->Object().Dataset(), frame, *decoded);
                    decoded->SourceBlock = hdo;
                    decoded->Generation = access->Entry().Generation;
                }
            }
            sourceFile = &access->Object().File();
        } else if (fileName != nullptr && *fileName != '\0') {
            std::vector<uint8_t>& bytes = bytesFromName;
            if (!readWholeFile(fileName, bytes))
                return fail(stateText, stateTextMore, ZV_ERR_FILE, std::string(zv_text::kDetailFile) + fileName);
            objectFromName = std::make_unique<DicomObject>(bytes.data(), bytes.size());
            DicomObject* object = objectFromName.get();
            if (!object->Readable())
                return fail(stateText, stateTextMore, ZV_ERR_NOT_DICOM, std::string(zv_text::kDetailFile) + fileName);
            NativeFrameBytes native;
            if (object->LocateNativeFrame(bytes.data(), bytes.size(), frame, native))
                decoded = decodeDirect(object->Dataset(), native);
            if (!decoded) {
                FramePixels pixels = object->ExtractFrame(bytes.data(), bytes.size(), frame);
                decoded = decodeOrFail(pixels, status, detail);
            }
            if (decoded)
                TakeFrameRescale(object->Dataset(), frame, *decoded);
            // Points into objectFromName, which therefore has to outlive the copy made for
            // keptFile below.
            sourceFile = &objectFromName->File();
        } else {
            return fail(stateText, stateTextMore, ZV_ERR_NO_OBJECT, std::string());
        }
        // Still null means that neither the kept frame nor the cache had it, so a decode was
        // tried. The frame number is stamped here for all sources, and the test of a kept frame
        // relies on it.
        if (image == nullptr) {
            if (!decoded)
                return fail(stateText, stateTextMore, status, detail);
            decoded->Frame = frame;
            image = decoded.get();
        }
    }

    int16_t status;
    ModalityRescale rescale;
    // Colour frames have no window, so both the VOI record and the window record stay as they
    // were.
    if (image->Colour) {
        status = RenderColour(*image, bitmap);
    } else {
        rescale = RescaleFor(*image, cw);
        const WindowChoice window = chooseWindow(*image, rescale, voi, cw);
        status = RenderGrey(*image, rescale, window, bitmap);
    }
    if (status != ZV_OK)
        return fail(stateText, stateTextMore, status, std::string());
    // The rescale is worked out again because the one above is filled only for greyscale frames.
    if (density != nullptr)
        FillDensity(*image, RescaleFor(*image, cw), *density);

    // A file object the caller already holds is left alone; only an empty slot gets a copy, which
    // the caller then owns.
    if (keepFile != 0 && keptFile != nullptr && *keptFile == nullptr && sourceFile != nullptr)
        *keptFile = new DcmFileFormat(*sourceFile);
    // Has to come before the release below, after which decoded is null and this test would fail.
    if (decoded && cacheBlock != nullptr) {
        if (callerKeeps)
            cache.Mark(cacheBlock, frame, cacheVersion);
        else
            cache.Offer(cacheBlock, frame, cacheVersion, decoded);
    }
    if (callerKeeps && decoded) {
        PrepareForRewindowing(*decoded);
        // The old frame goes only after the new one is prepared, so an exception there leaves the
        // caller's frame intact. When the kept frame itself was rendered, decoded is null and this
        // block is skipped, so the frame in use is not deleted.
        delete *keptImage;
        *keptImage = decoded.release();
    }
    // A frame nobody keeps leaves its buffer to the thread's next decode.
    RecycleDecodedImage(std::move(decoded));
    return ZV_OK;
} catch (...) {
    return FailedByException(stateText, stateTextMore);
}

// Without a VOI record the window comes from cw alone, or from an automatic level that is written
// back to it. The empty file name makes a handle that is no object end in ZV_ERR_NO_OBJECT.
int16_t PV_DO2LEAD(HGLOBAL hdo, pBITMAPHANDLE bitmap, tagCtrl* ctrl, tagCW* cw)
try {
    return P_GenerateLeadBitmap(hdo, bitmap, ctrl, cw, nullptr, nullptr, "", nullptr, nullptr, nullptr, nullptr,
                                nullptr, 0, 0, nullptr);
} catch (...) {
    return CurrentExceptionStatus();
}

// Renders the whole frame again with the new window. No decoded frame is passed in, so a new
// decode is avoided only when the cache still has this one.
int16_t P_ChangeCW(HGLOBAL hdo, pBITMAPHANDLE bitmap, tagCtrl* ctrl, tagCW* cw)
try {
    return PV_DO2LEAD(hdo, bitmap, ctrl, cw);
} catch (...) {
    return CurrentExceptionStatus();
}

// Frees a frame received through keptImage; null is accepted. The caller must not use the pointer
// afterwards.
int16_t P_DeleteImage(ZvDecodedImage* image)
try {
    delete image;
    return ZV_OK;
} catch (...) {
    return CurrentExceptionStatus();
}

// Success is returned as 1, with the value stored. A pixel outside the frame or in the padding
// gives ZV_ERR_ARGUMENT, the same as a null value pointer. Each call extracts and decodes the
// frame anew, without the cache.
int16_t P_Density(HGLOBAL hdo, int32_t frame, int32_t column, int32_t row, double* value)
try {
    if (value == nullptr)
        return ZV_ERR_ARGUMENT;
    ObjectAccess access(hdo);
    if (!access.Ok())
        return access.Status();
    FramePixels pixels = access.Object().ExtractFrame(access.Block().Data(), access.Block().Size(), frame);
    int16_t status = ZV_OK;
    std::string detail;
    const auto image = decodeOrFail(pixels, status, detail);
    if (!image)
        return status;
    // Must precede RescaleFor, which prefers a rescale belonging to the frame. With no window
    // record passed there, no caller's slope or intercept can enter the value.
    TakeFrameRescale(access.Object().Dataset(), frame, *image);
    // The value itself, in double precision (a statistic's float would
    // round large values).
    if (!ModalityValueAt(*image, RescaleFor(*image, nullptr), column, row, *value))
        return ZV_ERR_ARGUMENT;
    return 1;
} catch (...) {
    return CurrentExceptionStatus();
}

} // extern "C"
