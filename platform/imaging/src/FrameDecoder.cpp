#include "DecodedImage.h"

#include "Jpeg2000Decoder.h"
#include "StateTexts.h"
#include "ZirivavApi.h"

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcrledrg.h>
#include <dcmtk/dcmimage/diregist.h>
#include <dcmtk/dcmimgle/dcmimage.h>
#include <dcmtk/dcmjpeg/djdecode.h>
#include <dcmtk/dcmjpls/djdecode.h>

#include <algorithm>
#include <limits>
#include <mutex>

namespace {

constexpr uint64_t kMaxFrameBytes = uint64_t(1) << 30;

// Encapsulated syntaxes the registered decoders (or OpenJPEG) understand.
bool canDecode(E_TransferSyntax xfer)
{
    const DcmXfer x(xfer);
    if (!x.isEncapsulated())
        return true;
    if (IsJpeg2000(xfer) || xfer == EXS_RLELossless || xfer == EXS_JPEGLSLossless || xfer == EXS_JPEGLSLossy)
        return true;
    switch (xfer) {
    case EXS_JPEGProcess1:
    case EXS_JPEGProcess2_4:
    case EXS_JPEGProcess6_8:
    case EXS_JPEGProcess10_12:
    case EXS_JPEGProcess14:
    case EXS_JPEGProcess14SV1:
        return true;
    default:
        return false;
    }
}

template <typename T>
void copyValues(const void* data, unsigned long count, StoredValues& out)
{
    const T* values = static_cast<const T*>(data);
    out.resize(count);
    for (unsigned long i = 0; i < count; ++i)
        out[i] = static_cast<int32_t>(values[i]);
}

bool copyInterData(const DiPixel& pixel, StoredValues& out)
{
    const void* data = pixel.getData();
    const unsigned long count = pixel.getCount();
    if (data == nullptr)
        return false;
    switch (pixel.getRepresentation()) {
    case EPR_Uint8: copyValues<Uint8>(data, count, out); return true;
    case EPR_Sint8: copyValues<Sint8>(data, count, out); return true;
    case EPR_Uint16: copyValues<Uint16>(data, count, out); return true;
    case EPR_Sint16: copyValues<Sint16>(data, count, out); return true;
    case EPR_Uint32: {
        // Stored values above the int32 range do not occur with 32 stored bits
        // signed; unsigned 32-bit ones are clamped.
        const Uint32* values = static_cast<const Uint32*>(data);
        out.resize(count);
        for (unsigned long i = 0; i < count; ++i)
            out[i] = static_cast<int32_t>(std::min<Uint32>(values[i], Uint32(std::numeric_limits<int32_t>::max())));
        return true;
    }
    case EPR_Sint32: copyValues<Sint32>(data, count, out); return true;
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

void RegisterDecoders()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // Colour models of JPEG data are taken from its markers: files in the
        // field label colour JPEG data "RGB" that holds YCbCr and the reverse.
        DJDecoderRegistration::registerCodecs(EDC_guess);
        DJLSDecoderRegistration::registerCodecs();
        DcmRLEDecoderRegistration::registerCodecs();
    });
}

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
    const bool encapsulated = DcmXfer(frame.Xfer).isEncapsulated();
    {
        // A frame larger than any display could use is refused before the
        // decoder allocates for it.
        Uint16 rows = 0, columns = 0, samples = 1, bits = 0;
        frame.Dataset->findAndGetUint16(DCM_Rows, rows);
        frame.Dataset->findAndGetUint16(DCM_Columns, columns);
        frame.Dataset->findAndGetUint16(DCM_SamplesPerPixel, samples);
        frame.Dataset->findAndGetUint16(DCM_BitsAllocated, bits);
        if (uint64_t(rows) * columns * std::max<Uint16>(samples, 1) * std::max<Uint16>(bits, 8) / 8 > kMaxFrameBytes) {
            status = ZV_ERR_UNSUPPORTED;
            error = zv_text::kUnsupported;
            return nullptr;
        }
    }
    if (IsJpeg2000(frame.Xfer)) {
        status = DecodeJpeg2000Frame(frame, error);
        if (status != ZV_OK)
            return nullptr;
    }

    DcmDataset& dataset = *frame.Dataset;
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
        if (inter == nullptr || !copyInterData(*inter, decoded->Stored) || decoded->Stored.size() < pixels) {
            status = encapsulated ? ZV_ERR_DECODE : ZV_ERR_UNSUPPORTED;
            error = textOf(status);
            return nullptr;
        }
        decoded->Stored.resize(pixels);
        const auto [lo, hi] = std::minmax_element(decoded->Stored.begin(), decoded->Stored.end());
        decoded->MinStored = pixels > 0 ? *lo : 0;
        decoded->MaxStored = pixels > 0 ? *hi : 0;
        decoded->Monochrome1 = image.getPhotometricInterpretation() == EPI_Monochrome1;
        Uint16 bitsStored = 0, representation = 0;
        dataset.findAndGetUint16(DCM_BitsStored, bitsStored);
        dataset.findAndGetUint16(DCM_PixelRepresentation, representation);
        decoded->BitsStored = bitsStored;
        decoded->Signed = representation == 1;
        Float64 slope = 1.0, intercept = 0.0;
        if (dataset.findAndGetFloat64(DCM_RescaleSlope, slope).bad() || slope == 0.0)
            slope = 1.0;
        if (dataset.findAndGetFloat64(DCM_RescaleIntercept, intercept).bad())
            intercept = 0.0;
        decoded->FileSlope = slope;
        decoded->FileIntercept = intercept;
    } else {
        decoded->Colour = true;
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
