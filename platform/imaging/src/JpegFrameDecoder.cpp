/*
 * Turns the encapsulated JPEG data of one frame into native pixel data within the frame's own
 * dataset. DecodeJpegFrame picks the DCMTK decoder by transfer syntax and, for three samples per
 * pixel, gathers the first fragments, reads their frame header and lets JpegColourConversion
 * choose the conversion. The choice travels in a parameter object made for this one call, so
 * frames do not affect each other's settings. The compressed element is replaced last, together
 * with the frame's transfer syntax.
 */
#include "JpegFrameDecoder.h"

#include "StateTexts.h"
#include "ZirivavApi.h"

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcpixel.h>
#include <dcmtk/dcmdata/dcpixseq.h>
#include <dcmtk/dcmdata/dcpxitem.h>
#include <dcmtk/dcmdata/dcstack.h>
#include <dcmtk/dcmjpeg/djcparam.h>
#include <dcmtk/dcmjpeg/djdecbas.h>
#include <dcmtk/dcmjpeg/djdecext.h>
#include <dcmtk/dcmjpeg/djdeclol.h>
#include <dcmtk/dcmjpeg/djdecpro.h>
#include <dcmtk/dcmjpeg/djdecsps.h>
#include <dcmtk/dcmjpeg/djdecsv1.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// The decoder of a JPEG syntax; null for any other. The decoders hold no
// state of their own: one of each serves every thread.
const DJCodecDecoder* jpegDecoderFor(E_TransferSyntax xfer)
{
    // Built once on first use and handed out by address, so the caller must not delete them.
    static const DJDecoderBaseline baseline;
    static const DJDecoderExtended extended;
    static const DJDecoderSpectralSelection spectral;
    static const DJDecoderProgressive progressive;
    static const DJDecoderLossless lossless;
    static const DJDecoderP14SV1 lossless1;
    switch (xfer) {
    case EXS_JPEGProcess1: return &baseline;
    case EXS_JPEGProcess2_4: return &extended;
    case EXS_JPEGProcess6_8: return &spectral;
    case EXS_JPEGProcess10_12: return &progressive;
    case EXS_JPEGProcess14: return &lossless;
    case EXS_JPEGProcess14SV1: return &lossless1;
    default: return nullptr;
    }
}

// The first bytes of the frame's codestream, enough to hold its header
// however the maker split it into fragments.
constexpr size_t kJpegHeaderBytes = 64 * 1024;

std::vector<uint8_t> codestreamStart(DcmPixelSequence& sequence)
{
    std::vector<uint8_t> start;
    // Item 0 of the sequence is the offset table, so the fragments start at 1.
    for (unsigned long i = 1; i < sequence.card() && start.size() < kJpegHeaderBytes; ++i) {
        DcmPixelItem* item = nullptr;
        Uint8* bytes = nullptr;
        if (sequence.getItem(item, i).bad() || item == nullptr || item->getLength() == 0 ||
            item->getUint8Array(bytes).bad() || bytes == nullptr)
            continue;
        // Takes no more than the room left: after a first fragment of 40000 bytes, the next gives
        // at most 65536 - 40000 = 25536.
        const size_t take = std::min<size_t>(item->getLength(), kJpegHeaderBytes - start.size());
        start.insert(start.end(), bytes, bytes + take);
    }
    return start;
}

int16_t jpegFailure(std::string& error, int16_t status, const char* text, const OFCondition* condition = nullptr)
{
    error = text;
    if (condition != nullptr)
        error += std::string(" (") + condition->text() + ")";
    return status;
}

} // namespace

bool IsDcmtkJpeg(E_TransferSyntax xfer)
{
    return jpegDecoderFor(xfer) != nullptr;
}

// Walks from one marker segment to the next by their length fields until a frame header turns up.
// `header` is written only when the result is true.
bool ReadJpegFrameHeader(const uint8_t* data, size_t size, JpegFrameHeader& header)
{
    if (data == nullptr || size < 4 || data[0] != 0xFF || data[1] != 0xD8)
        return false;
    size_t pos = 2;
    while (pos + 4 <= size) {
        if (data[pos] != 0xFF)
            return false;
        const uint8_t marker = data[pos + 1];
        // Stepping a single byte lets the second 0xFF start the marker: FF FF C0 is then read as
        // FF C0.
        if (marker == 0xFF) {   // fill byte
            ++pos;
            continue;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {   // no length
            pos += 2;
            continue;
        }
        // Entropy-coded data follow the start of a scan, so there are no segments to step through
        // beyond it.
        if (marker == 0xD9 || marker == 0xDA)   // end of image, start of scan
            return false;
        // The length counts its own two bytes but not the marker, hence 2 + length in the bound
        // and in the step: a segment of length 16 takes up 18 bytes.
        const size_t length = (size_t(data[pos + 2]) << 8) | data[pos + 3];
        if (length < 2 || pos + 2 + length > size)
            return false;
        // C4, C8 and CC lie within the SOF range but are not frame headers.
        const bool frameMarker = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frameMarker) {
            // Precision (1 byte), height and width (2 each) precede the component count at offset
            // 5. Each component then has 3 bytes, the sampling factors in the middle one, so three
            // components need a length of at least 17.
            const uint8_t* segment = data + pos + 4;
            if (length < 8)
                return false;
            const int components = segment[5];
            if (components < 1 || length < 8 + 3 * size_t(components))
                return false;
            header.Lossless = (marker & 0x03) == 0x03;   // SOF3, SOF7, SOF11, SOF15
            header.Components = components;
            header.ChromaSubsampled = false;
            // The horizontal factor is in the high four bits, the vertical one in the low four.
            // 4:2:0 typically has 0x22 for the first component and 0x11 for the others, and 1 < 2
            // marks it as subsampled.
            const int h0 = segment[7] >> 4, v0 = segment[7] & 0x0F;
            for (int k = 1; k < components; ++k) {
                const uint8_t factors = segment[6 + 3 * k + 1];
                if ((factors >> 4) < h0 || (factors & 0x0F) < v0)
                    header.ChromaSubsampled = true;
            }
            return true;
        }
        pos += 2 + length;
    }
    return false;
}

E_DecompressionColorSpaceConversion JpegColourConversion(const std::string& photometric,
                                                         const JpegFrameHeader& header)
{
    if (photometric == "RGB" && !header.Lossless && header.Components == 3 && header.ChromaSubsampled)
        return EDC_always;
    return EDC_photometricInterpretation;
}

int16_t DecodeJpegFrame(FramePixels& frame, std::string& error)
{
    const DJCodecDecoder* decoder = jpegDecoderFor(frame.Xfer);
    DcmDataset& dataset = *frame.Dataset;
    DcmElement* element = nullptr;
    DcmPixelSequence* sequence = nullptr;
    if (decoder == nullptr || dataset.findAndGetElement(DCM_PixelData, element).bad() || element == nullptr ||
        static_cast<DcmPixelData*>(element)->getEncapsulatedRepresentation(frame.Xfer, nullptr, sequence).bad() ||
        sequence == nullptr)
        return jpegFailure(error, ZV_ERR_NO_PIXELS, zv_text::kNoPixelData);

    // Read before decoding, because the decoder may overwrite the colour model in this dataset.
    OFString photometric;
    dataset.findAndGetOFString(DCM_PhotometricInterpretation, photometric);
    Uint16 samples = 1;
    dataset.findAndGetUint16(DCM_SamplesPerPixel, samples);
    E_DecompressionColorSpaceConversion conversion = EDC_photometricInterpretation;
    // Only three-sample frames can need the forced conversion. If no frame header is found, the
    // photometric interpretation decides.
    if (samples == 3) {
        const std::vector<uint8_t> start = codestreamStart(*sequence);
        JpegFrameHeader header;
        if (ReadJpegFrameHeader(start.data(), start.size(), header))
            conversion = JpegColourConversion(photometric.c_str(), header);
    }
    const DJCodecParameter parameters(ECC_lossyYCbCr, conversion, EUC_default, EPC_default);

    // The decoder finds the dataset below the pixel data on the stack and
    // writes the colour model and sample order of its output into it.
    DcmStack stack;
    stack.push(&dataset);
    stack.push(element);
    auto native = std::make_unique<DcmPixelData>(DCM_PixelData);
    OFBool removeOldRep = OFFalse;
    const OFCondition decoded = decoder->decode(nullptr, sequence, *native, &parameters, stack, removeOldRep);
    if (decoded.bad())
        return jpegFailure(error, decoded == EC_MemoryExhausted ? ZV_ERR_MEMORY : ZV_ERR_DECODE,
                           decoded == EC_MemoryExhausted ? zv_text::kNoMemory : zv_text::kDecodeFailed, &decoded);

    // The samples as the native frames of the library are held: bytes for
    // up to 8 bits allocated, 16-bit words above.
    Uint16 bitsAllocated = 8;
    dataset.findAndGetUint16(DCM_BitsAllocated, bitsAllocated);
    Uint8* bytes = nullptr;
    const Uint32 length = native->getLength();
    if (native->getUint8Array(bytes).bad() || bytes == nullptr || length == 0)
        return jpegFailure(error, ZV_ERR_DECODE, zv_text::kDecodeFailed);
    auto pixels = std::make_unique<DcmPixelData>(DcmTag(DCM_PixelData, bitsAllocated > 8 ? EVR_OW : EVR_OB));
    OFCondition stored;
    // `native` is freed on return, so the new element needs its own copy of the samples.
    if (bitsAllocated > 8) {
        Uint16* words = nullptr;
        stored = pixels->createUint16Array(length / 2, words);
        if (stored.good())
            std::memcpy(words, bytes, size_t(length / 2) * 2);
    } else {
        stored = pixels->putUint8Array(bytes, length);
    }
    if (stored.bad())
        return jpegFailure(error, ZV_ERR_MEMORY, zv_text::kNoMemory);
    // The compressed data go only once the new element is complete, so an earlier failure leaves
    // them in place. `element` and `sequence` must not be used after this.
    dataset.findAndDeleteElement(DCM_PixelData);
    dataset.insert(pixels.release(), true);
    frame.Xfer = EXS_LittleEndianExplicit;
    return ZV_OK;
}
