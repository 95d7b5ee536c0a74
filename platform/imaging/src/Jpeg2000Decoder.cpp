/*
 * Replaces the JPEG 2000 pixel data of a frame's dataset with native samples, decoded by OpenJPEG
 * from memory. The fragments are first joined into one buffer, which the stream callbacks then
 * serve to the library. Sizes are checked against the header before decoding and again on the
 * decoded components. The dataset is changed only after the new pixel element is filled, so a
 * refusal or decoding error leaves its pixel data as it was.
 */
#include "Jpeg2000Decoder.h"

#include "Jpeg2000Header.h"
#include "StateTexts.h"
#include "ZirivavApi.h"

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcpixel.h>
#include <dcmtk/dcmdata/dcpixseq.h>
#include <dcmtk/dcmdata/dcpxitem.h>

#include <openjpeg.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// The read position over the joined codestream, shared by the three callbacks below. They keep pos
// at or below size, so size - pos cannot wrap around.
struct MemoryStream {
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t pos = 0;
};

OPJ_SIZE_T readStream(void* buffer, OPJ_SIZE_T count, void* user)
{
    auto* s = static_cast<MemoryStream*>(user);
    // OpenJPEG takes -1 as the end of the stream; a shorter count than asked for is a normal read.
    if (s->pos >= s->size)
        return static_cast<OPJ_SIZE_T>(-1);
    const size_t n = std::min<size_t>(count, s->size - s->pos);
    std::memcpy(buffer, s->data + s->pos, n);
    s->pos += n;
    return n;
}

// Moves by at most what the buffer holds and returns the distance really moved: at position 90 of
// 100, a skip of 20 moves and returns 10, and a skip of -95 returns -90.
OPJ_OFF_T skipStream(OPJ_OFF_T count, void* user)
{
    auto* s = static_cast<MemoryStream*>(user);
    if (count < 0) {
        const size_t back = std::min<size_t>(static_cast<size_t>(-count), s->pos);
        s->pos -= back;
        return -static_cast<OPJ_OFF_T>(back);
    }
    const size_t n = std::min<size_t>(static_cast<size_t>(count), s->size - s->pos);
    s->pos += n;
    return static_cast<OPJ_OFF_T>(n);
}

OPJ_BOOL seekStream(OPJ_OFF_T position, void* user)
{
    auto* s = static_cast<MemoryStream*>(user);
    // An offset equal to the size is allowed and means the end; the next read then reports it.
    if (position < 0 || static_cast<size_t>(position) > s->size)
        return OPJ_FALSE;
    s->pos = static_cast<size_t>(position);
    return OPJ_TRUE;
}

// OpenJPEG's messages are not wanted on the terminal; the status says enough.
void quiet(const char*, void*) {}

// The three deleters hand each OpenJPEG object to its own destroy function, so every early return
// of the decoder releases what was made so far.
struct CodecDeleter {
    void operator()(opj_codec_t* c) const { opj_destroy_codec(c); }
};
struct StreamDeleter {
    void operator()(opj_stream_t* s) const { opj_stream_destroy(s); }
};
struct ImageDeleter {
    void operator()(opj_image_t* i) const { opj_image_destroy(i); }
};

// The frame's codestream: the fragments after the offset table, joined.
bool collectCodestream(DcmDataset& dataset, E_TransferSyntax xfer, std::vector<uint8_t>& out)
{
    DcmElement* element = nullptr;
    if (dataset.findAndGetElement(DCM_PixelData, element).bad() || element == nullptr)
        return false;
    auto* pixels = static_cast<DcmPixelData*>(element);
    DcmPixelSequence* sequence = nullptr;
    if (pixels->getEncapsulatedRepresentation(xfer, nullptr, sequence).bad() || sequence == nullptr)
        return false;
    // Item 0 is the offset table, so the fragments start at 1. All of them are joined, which makes
    // one codestream only if the dataset holds a single frame.
    for (unsigned long i = 1; i < sequence->card(); ++i) {
        DcmPixelItem* item = nullptr;
        Uint8* bytes = nullptr;
        if (sequence->getItem(item, i).bad() || item == nullptr)
            return false;
        const Uint32 length = item->getLength();
        if (length == 0)
            continue;
        if (item->getUint8Array(bytes).bad() || bytes == nullptr)
            return false;
        out.insert(out.end(), bytes, bytes + length);
    }
    return !out.empty();
}

} // namespace

bool IsJpeg2000(E_TransferSyntax xfer)
{
    return xfer == EXS_JPEG2000LosslessOnly || xfer == EXS_JPEG2000 || xfer == EXS_JPEG2000MulticomponentLosslessOnly ||
           xfer == EXS_JPEG2000Multicomponent;
}

int16_t DecodeJpeg2000Frame(FramePixels& frame, std::string& error)
{
    DcmDataset& dataset = *frame.Dataset;
    std::vector<uint8_t> codestream;
    if (!collectCodestream(dataset, frame.Xfer, codestream)) {
        error = zv_text::kNoPixelData;
        return ZV_ERR_NO_PIXELS;
    }
    // Runs before any codec exists; its status and error text go to the caller unchanged.
    if (const int16_t refused = RefuseJpeg2000Sizes(dataset, codestream, error); refused != ZV_OK)
        return refused;
    // A codestream may come wrapped in a JP2 file, known by the signature box at its start;
    // OpenJPEG needs a different codec for each form. The length test comes first so that the
    // indexing stays within the buffer.
    const bool jp2 = codestream.size() >= 12 && codestream[0] == 0 && codestream[1] == 0 && codestream[2] == 0 &&
                     codestream[3] == 0x0C && codestream[4] == 0x6A && codestream[5] == 0x50;

    std::unique_ptr<opj_codec_t, CodecDeleter> codec(opj_create_decompress(jp2 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K));
    if (!codec) {
        error = zv_text::kNoMemory;
        return ZV_ERR_MEMORY;
    }
    opj_set_info_handler(codec.get(), quiet, nullptr);
    opj_set_warning_handler(codec.get(), quiet, nullptr);
    opj_set_error_handler(codec.get(), quiet, nullptr);
    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    if (!opj_setup_decoder(codec.get(), &parameters)) {
        error = "JPEG 2000";
        return ZV_ERR_DECODE;
    }

    // The stream keeps a pointer to this object, and the object one into codestream. Both are
    // declared before the stream and therefore outlive it.
    MemoryStream source{codestream.data(), codestream.size(), 0};
    std::unique_ptr<opj_stream_t, StreamDeleter> stream(opj_stream_create(64 * 1024, OPJ_TRUE));
    if (!stream) {
        error = zv_text::kNoMemory;
        return ZV_ERR_MEMORY;
    }
    // No free function is given, since the source lives on the stack and does not belong to the
    // stream.
    opj_stream_set_user_data(stream.get(), &source, nullptr);
    opj_stream_set_user_data_length(stream.get(), codestream.size());
    opj_stream_set_read_function(stream.get(), readStream);
    opj_stream_set_skip_function(stream.get(), skipStream);
    opj_stream_set_seek_function(stream.get(), seekStream);

    opj_image_t* rawImage = nullptr;
    if (!opj_read_header(stream.get(), codec.get(), &rawImage)) {
        if (rawImage != nullptr)
            opj_image_destroy(rawImage);
        error = "JPEG 2000: Kopfdaten";
        return ZV_ERR_DECODE;
    }
    // From here on the image is owned; until now a failed header read had to destroy it by hand.
    std::unique_ptr<opj_image_t, ImageDeleter> image(rawImage);

    Uint16 rows = 0, columns = 0, samples = 1, bitsAllocated = 0;
    dataset.findAndGetUint16(DCM_Rows, rows);
    dataset.findAndGetUint16(DCM_Columns, columns);
    dataset.findAndGetUint16(DCM_SamplesPerPixel, samples);
    dataset.findAndGetUint16(DCM_BitsAllocated, bitsAllocated);
    // Components beyond the header's sample count are accepted but not copied.
    if (samples == 0 || image->numcomps < samples || (bitsAllocated != 8 && bitsAllocated != 16)) {
        error = zv_text::kUnsupported;
        return ZV_ERR_UNSUPPORTED;
    }
    // The codestream must describe the image the header names before the
    // decoder allocates anything for it.
    if (image->x1 < image->x0 || image->y1 < image->y0 || image->x1 - image->x0 != columns ||
        image->y1 - image->y0 != rows) {
        error = "JPEG 2000: Bildgröße";
        return ZV_ERR_DECODE;
    }
    for (Uint16 c = 0; c < samples; ++c) {
        // The copy below uses one pixel index for all components, so a subsampled one (dx of 2,
        // half the width) would not line up. More than 16 bits would not fit the widest output
        // sample.
        if (image->comps[c].dx != 1 || image->comps[c].dy != 1 || image->comps[c].prec > 16) {
            error = zv_text::kUnsupported;
            return ZV_ERR_UNSUPPORTED;
        }
    }
    if (!opj_decode(codec.get(), stream.get(), image.get()) || !opj_end_decompress(codec.get(), stream.get())) {
        error = "JPEG 2000: Bilddaten";
        return ZV_ERR_DECODE;
    }
    for (Uint16 c = 0; c < samples; ++c) {
        const opj_image_comp_t& comp = image->comps[c];
        // The copy reads rows * columns values from each component, so the decoded buffers
        // themselves must have that size, whatever the header promised.
        if (comp.w != columns || comp.h != rows || comp.data == nullptr || comp.dx != 1 || comp.dy != 1) {
            error = "JPEG 2000: Bildgröße";
            return ZV_ERR_DECODE;
        }
    }

    // Native samples, colour by pixel, in the header's allocation; the bit
    // pattern of each value is kept, so the header's pixel representation
    // decides how it is read.
    const size_t pixels = size_t(rows) * columns;
    const size_t count = pixels * samples;
    // Owned by this function until the dataset takes it over, hence the delete on the failure
    // path.
    auto* element = new DcmPixelData(DcmTag(DCM_PixelData, bitsAllocated > 8 ? EVR_OW : EVR_OB));
    OFCondition status;
    if (bitsAllocated > 8) {
        Uint16* words = nullptr;
        status = element->createUint16Array(static_cast<Uint32>(count), words);
        if (status.good()) {
            // Samples are interleaved: with 3 samples, component 1 of pixel 2 lands at index 7. A
            // value of -2 is stored as 0xFFFE.
            for (size_t p = 0; p < pixels; ++p)
                for (Uint16 c = 0; c < samples; ++c)
                    words[p * samples + c] = static_cast<Uint16>(image->comps[c].data[p]);
        }
    } else {
        Uint8* bytes = nullptr;
        status = element->createUint8Array(static_cast<Uint32>(count), bytes);
        if (status.good()) {
            for (size_t p = 0; p < pixels; ++p)
                for (Uint16 c = 0; c < samples; ++c)
                    bytes[p * samples + c] = static_cast<Uint8>(image->comps[c].data[p]);
        }
    }
    if (status.bad()) {
        delete element;
        error = zv_text::kNoMemory;
        return ZV_ERR_MEMORY;
    }
    // The compressed element can go now, because the decoder worked on a joined copy of its bytes.
    dataset.findAndDeleteElement(DCM_PixelData);
    dataset.insert(element, true);
    if (samples > 1) {
        // Planar configuration 0 states the interleaved order written above.
        dataset.putAndInsertUint16(DCM_PlanarConfiguration, 0);
        // The decoder undoes the codestream's component transform.
        OFString photometric;
        dataset.findAndGetOFString(DCM_PhotometricInterpretation, photometric);
        if (photometric == "YBR_ICT" || photometric == "YBR_RCT")
            dataset.putAndInsertString(DCM_PhotometricInterpretation, "RGB");
    }
    // The frame now holds native pixels, so IsJpeg2000 no longer matches its transfer syntax.
    frame.Xfer = EXS_LittleEndianExplicit;
    return ZV_OK;
}
