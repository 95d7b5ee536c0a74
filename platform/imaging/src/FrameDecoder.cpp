/*
 * Decodes one frame into stored grey values or RGB bytes, together with what is needed to rescale
 * them. DecodeFrame refuses unsupported or oversized frames, lets the JPEG and JPEG 2000 decoders
 * work on the frame first, and then has DicomImage read the dataset, which covers native, RLE and
 * JPEG-LS data too. Failures come back as a status and a text. TakeFrameRescale works on an
 * already decoded image and replaces its slope and intercept with those of the functional groups
 * where the header has none of its own.
 */
#include "DecodedImage.h"

#include "Jpeg2000Decoder.h"
#include "JpegFrameDecoder.h"
#include "StateTexts.h"
#include "ZirivavApi.h"

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcpixel.h>
#include <dcmtk/dcmdata/dcsequen.h>
#include <dcmtk/dcmdata/dcrledrg.h>
#include <dcmtk/dcmimage/diregist.h>
#include <dcmtk/dcmimgle/dcmimage.h>
#include <dcmtk/dcmjpeg/djdecode.h>
#include <dcmtk/dcmjpls/djdecode.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>

namespace {

// 1 GiB, compared with the uncompressed size that the header's attributes announce.
constexpr uint64_t kMaxFrameBytes = uint64_t(1) << 30;

// Encapsulated syntaxes the registered decoders (or OpenJPEG) understand.
bool canDecode(E_TransferSyntax xfer)
{
    const DcmXfer x(xfer);
    if (!x.isEncapsulated())
        return true;
    return IsJpeg2000(xfer) || IsDcmtkJpeg(xfer) || xfer == EXS_RLELossless || xfer == EXS_JPEGLSLossless ||
           xfer == EXS_JPEGLSLossy;
}

// Widens each value to int32_t. Suited to types whose whole range fits; Uint32 goes through
// copyUnsigned32 instead.
template <typename T>
void copyValues(const void* data, unsigned long count, StoredValues& out)
{
    const T* values = static_cast<const T*>(data);
    out.resize(count);
    for (unsigned long i = 0; i < count; ++i)
        out[i] = static_cast<int32_t>(values[i]);
}

// Unsigned 32-bit values beyond the int32 range are kept less 2^31 (their
// top bit flipped), with the bias noted for the rescale; smaller ones as
// they are.
void copyUnsigned32(const Uint32* values, unsigned long count, ZvDecodedImage& out)
{
    // One value above the int32_t maximum decides for the whole frame, because a frame has a
    // single bias.
    const Uint32 largest = count > 0 ? *std::max_element(values, values + count) : 0;
    out.Stored.resize(count);
    if (largest <= Uint32(std::numeric_limits<int32_t>::max())) {
        for (unsigned long i = 0; i < count; ++i)
            out.Stored[i] = static_cast<int32_t>(values[i]);
        out.StoredBias = 0;
        return;
    }
    // Flipping the top bit subtracts 2^31 and keeps the order of values: 0x80000005 becomes 5, and
    // 3 becomes -2147483645.
    for (unsigned long i = 0; i < count; ++i)
        out.Stored[i] = static_cast<int32_t>(values[i] ^ 0x80000000u);
    out.StoredBias = kUnsignedBias;
}

// Copies DicomImage's intermediate pixels in whichever integer type it chose for them. The bias is
// cleared first, and only the Uint32 case can set it again. No data or an unknown type gives
// false.
bool copyInterData(const DiPixel& pixel, ZvDecodedImage& out)
{
    const void* data = pixel.getData();
    const unsigned long count = pixel.getCount();
    if (data == nullptr)
        return false;
    StoredValues& stored = out.Stored;
    out.StoredBias = 0;
    switch (pixel.getRepresentation()) {
    case EPR_Uint8: copyValues<Uint8>(data, count, stored); return true;
    case EPR_Sint8: copyValues<Sint8>(data, count, stored); return true;
    case EPR_Uint16: copyValues<Uint16>(data, count, stored); return true;
    case EPR_Sint16: copyValues<Sint16>(data, count, stored); return true;
    case EPR_Uint32: copyUnsigned32(static_cast<const Uint32*>(data), count, out); return true;
    case EPR_Sint32: copyValues<Sint32>(data, count, stored); return true;
    }
    return false;
}

int16_t statusOf(EI_Status status, bool encapsulated)
{
    switch (status) {
    case EIS_Normal: return ZV_OK;
    case EIS_MemoryFailure: return ZV_ERR_MEMORY;
    case EIS_MissingAttribute:
    case EIS_NotSupportedValue: return ZV_ERR_UNSUPPORTED;
    // A remaining failure is blamed on the compressed data when the frame was encapsulated, and on
    // an unsupported format when it was not.
    default: return encapsulated ? ZV_ERR_DECODE : ZV_ERR_UNSUPPORTED;
    }
}

const char* textOf(int16_t status)
{
    switch (status) {
    case ZV_ERR_MEMORY: return zv_text::kNoMemory;
    case ZV_ERR_DECODE: return zv_text::kDecodeFailed;
    default: return zv_text::kUnsupported;
    }
}

} // namespace

// Changes the dataset: one icon item with encapsulated pixel data is enough to remove the whole
// Icon Image Sequence. Uncompressed icons stay.
void DropCompressedIcon(DcmItem& dataset)
{
    DcmSequenceOfItems* icons = nullptr;
    if (dataset.findAndGetSequence(DCM_IconImageSequence, icons).bad() || icons == nullptr)
        return;
    for (unsigned long i = 0; i < icons->card(); ++i) {
        DcmElement* element = nullptr;
        DcmItem* item = icons->getItem(i);
        if (item == nullptr || item->findAndGetElement(DCM_PixelData, element).bad())
            continue;
        auto* pixels = dynamic_cast<DcmPixelData*>(element);
        if (pixels == nullptr)
            continue;
        E_TransferSyntax syntax = EXS_Unknown;
        const DcmRepresentationParameter* parameter = nullptr;
        // Asks for the representation the pixels were read in, which shows whether the icon itself
        // is compressed, whatever the syntax of the main image.
        pixels->getOriginalRepresentationKey(syntax, parameter);
        if (DcmXfer(syntax).isEncapsulated()) {
            // Deleting the sequence frees what icons points to, so the function must return at
            // once instead of going on with the loop.
            dataset.findAndDeleteElement(DCM_IconImageSequence);
            return;
        }
    }
}

void RegisterDecoders()
{
    // Frames may be decoded from several threads; call_once makes the registration happen once and
    // has the others wait until it is done.
    static std::once_flag once;
    std::call_once(once, [] {
        // The library decodes JPEG frames itself (DecodeJpegFrame), choosing
        // the colour model per frame; other users of the toolkit in the
        // process get the header's colour model.
        DJDecoderRegistration::registerCodecs(EDC_photometricInterpretation);
        DJLSDecoderRegistration::registerCodecs();
        DcmRLEDecoderRegistration::registerCodecs();
    });
}

// A null result comes with status and error set; otherwise status is ZV_OK. The frame's dataset is
// altered on the way, at least by DropCompressedIcon.
std::unique_ptr<ZvDecodedImage> DecodeFrame(FramePixels& frame, int16_t& status, std::string& error)
{
    RegisterDecoders();
    status = ZV_OK;
    if (!frame.Dataset) {
        status = ZV_ERR_NO_PIXELS;
        error = zv_text::kNoPixelData;
        return nullptr;
    }
    if (!canDecode(frame.Xfer)) {
        status = ZV_ERR_UNSUPPORTED;
        error = std::string(zv_text::kDetailSyntax) + DcmXfer(frame.Xfer).getXferName();
        return nullptr;
    }
    // Taken before the frame decoders receive the frame, so that later failures are judged by the
    // syntax it arrived in.
    const bool encapsulated = DcmXfer(frame.Xfer).isEncapsulated();
    {
        // A frame larger than any display could use is refused before the
        // decoder allocates for it.
        Uint16 rows = 0, columns = 0, samples = 1, bits = 0;
        frame.Dataset->findAndGetUint16(DCM_Rows, rows);
        frame.Dataset->findAndGetUint16(DCM_Columns, columns);
        frame.Dataset->findAndGetUint16(DCM_SamplesPerPixel, samples);
        frame.Dataset->findAndGetUint16(DCM_BitsAllocated, bits);
        // At least one sample and 8 bits are assumed, so a missing attribute does not bring the
        // size to 0. The 64-bit product of four 16-bit factors cannot overflow. 40000 x 40000
        // pixels of 16 bits come to 3200000000 bytes and are refused.
        if (uint64_t(rows) * columns * std::max<Uint16>(samples, 1) * std::max<Uint16>(bits, 8) / 8 > kMaxFrameBytes) {
            status = ZV_ERR_UNSUPPORTED;
            error = zv_text::kUnsupported;
            return nullptr;
        }
    }
    if (IsJpeg2000(frame.Xfer) || IsDcmtkJpeg(frame.Xfer)) {
        status = IsJpeg2000(frame.Xfer) ? DecodeJpeg2000Frame(frame, error) : DecodeJpegFrame(frame, error);
        if (status != ZV_OK)
            return nullptr;
    }

    DcmDataset& dataset = *frame.Dataset;
    DropCompressedIcon(dataset);
    // Ignoring the modality transformation keeps the values as stored; slope and intercept are
    // read separately below. The last two arguments limit the work to the first frame in the
    // dataset.
    DicomImage image(&dataset, frame.Xfer, CIF_IgnoreModalityTransformation, 0, 1);
    if (image.getStatus() != EIS_Normal) {
        status = statusOf(image.getStatus(), encapsulated);
        error = std::string(textOf(status)) + " (" + DicomImage::getString(image.getStatus()) + ")";
        return nullptr;
    }

    auto decoded = std::make_unique<ZvDecodedImage>();
    decoded->Width = static_cast<int32_t>(image.getWidth());
    decoded->Height = static_cast<int32_t>(image.getHeight());
    const size_t pixels = size_t(decoded->Width) * size_t(decoded->Height);
    if (image.isMonochrome()) {
        const DiPixel* inter = image.getInterData();
        // Fewer values than width times height is a failure, since later readers would run past
        // the end; surplus values are cut off by the resize below.
        if (inter == nullptr || !copyInterData(*inter, *decoded) || decoded->Stored.size() < pixels) {
            status = encapsulated ? ZV_ERR_DECODE : ZV_ERR_UNSUPPORTED;
            error = textOf(status);
            return nullptr;
        }
        decoded->Stored.resize(pixels);
        const auto [lo, hi] = std::minmax_element(decoded->Stored.begin(), decoded->Stored.end());
        // With no pixels both iterators are the end iterator and must not be dereferenced.
        decoded->MinStored = pixels > 0 ? *lo : 0;
        decoded->MaxStored = pixels > 0 ? *hi : 0;
        decoded->Monochrome1 = image.getPhotometricInterpretation() == EPI_Monochrome1;
        Uint16 bitsStored = 0, representation = 0;
        dataset.findAndGetUint16(DCM_BitsStored, bitsStored);
        dataset.findAndGetUint16(DCM_PixelRepresentation, representation);
        decoded->BitsStored = bitsStored;
        decoded->Signed = representation == 1;
        Float64 slope = 1.0, intercept = 0.0;
        // A slope of 0 would turn every stored value into the same output, so it counts as
        // missing. The toolkit may overwrite the variable on failure, hence the default is set
        // again.
        if (dataset.findAndGetFloat64(DCM_RescaleSlope, slope).bad() || slope == 0.0)
            slope = 1.0;
        if (dataset.findAndGetFloat64(DCM_RescaleIntercept, intercept).bad())
            intercept = 0.0;
        decoded->FileSlope = slope;
        decoded->FileIntercept = intercept;
        // Receives the image as filled so far, so it has to stay after the size, range, bit depth
        // and rescale assignments.
        decoded->Transforms = ReadGreyTransforms(dataset, *decoded);
    } else {
        decoded->Colour = true;
        // Asks for 8 bits a sample, frame 0, interleaved as RGB. The buffer belongs to image and
        // goes with it, which is why it is copied below.
        const auto* rgb = static_cast<const Uint8*>(image.getOutputData(8, 0, 0));
        if (rgb == nullptr) {
            status = encapsulated ? ZV_ERR_DECODE : ZV_ERR_UNSUPPORTED;
            error = textOf(status);
            return nullptr;
        }
        decoded->Rgb.assign(rgb, rgb + pixels * 3);
    }
    return decoded;
}

// Looks first in the frame's own functional group, then in the shared one. A colour image, or a
// header with either rescale attribute at its top level, keeps its values. If neither group has a
// transformation, slope and intercept also stay as they were.
void TakeFrameRescale(DcmItem& header, int32_t frame, ZvDecodedImage& image)
{
    image.FrameOwnRescale = false;
    if (image.Colour || header.tagExists(DCM_RescaleSlope) || header.tagExists(DCM_RescaleIntercept))
        return;
    // Returns false, with the image untouched, when the group or its transformation item is
    // missing. An item that exists counts as found even without usable numbers, and then gives
    // slope 1 and intercept 0.
    const auto fromGroups = [&](const DcmTagKey& groups, int32_t item) {
        DcmItem* frameGroups = nullptr;
        DcmItem* transformation = nullptr;
        if (header.findAndGetSequenceItem(groups, frameGroups, static_cast<signed long>(item)).bad() ||
            frameGroups == nullptr ||
            frameGroups->findAndGetSequenceItem(DCM_PixelValueTransformationSequence, transformation, 0).bad() ||
            transformation == nullptr)
            return false;
        Float64 slope = 1.0, intercept = 0.0;
        if (transformation->findAndGetFloat64(DCM_RescaleSlope, slope).bad() || slope == 0.0 || !std::isfinite(slope))
            slope = 1.0;
        if (transformation->findAndGetFloat64(DCM_RescaleIntercept, intercept).bad() || !std::isfinite(intercept))
            intercept = 0.0;
        image.FileSlope = slope;
        image.FileIntercept = intercept;
        return true;
    };
    // The frame number counts from 0. Negative numbers are kept out because the toolkit takes item
    // -1 as the last one, which would apply another frame's rescale.
    if (frame >= 0 && fromGroups(DCM_PerFrameFunctionalGroupsSequence, frame))
        image.FrameOwnRescale = true;
    else
        fromGroups(DCM_SharedFunctionalGroupsSequence, 0);
}
