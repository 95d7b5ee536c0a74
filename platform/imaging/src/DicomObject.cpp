#include "DicomObject.h"

#include "DicomTextsToUtf8.h"
#include "DicomValues.h"
#include "Inflate.h"
#include "PlainElementReader.h"
#include "StateTexts.h"
#include "ZirivavApi.h"

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcistrmb.h>
#include <dcmtk/dcmdata/dcpixel.h>
#include <dcmtk/dcmdata/dcpixseq.h>
#include <dcmtk/dcmdata/dcpxitem.h>
#include <dcmtk/dcmdata/dcdatset.h>
#include <dcmtk/dcmdata/dcmetinf.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace {

// Parses one part of the bytes into the meta information or the dataset:
// plain elements straight from the bytes, else the toolkit's parse of all.
bool parsePart(DcmDataset& part, const uint8_t* data, size_t size, E_TransferSyntax xfer, bool metaGroup,
               std::string& error)
{
    if (ReadPlainElements(part, data, size, xfer, metaGroup))
        return true;
    part.clear();
    const OFCondition status = ReadWithToolkit(part, data, size, xfer);
    if (status.bad()) {
        error = status.text();
        return false;
    }
    return true;
}

// The transfer syntax the dataset is read in: the named one when the
// toolkit knows it, else the plain encoding the walk found, so that the
// parser never guesses differently from the walk.
E_TransferSyntax datasetSyntax(const DicomByteScan& scan)
{
    const E_TransferSyntax named = DcmXfer(scan.TransferSyntaxUID.c_str()).getXfer();
    if (named != EXS_Unknown)
        return named;
    if (!scan.ExplicitVR)
        return EXS_LittleEndianImplicit;
    return scan.BigEndian ? EXS_BigEndianExplicit : EXS_LittleEndianExplicit;
}

Uint16 u16Of(DcmItem& item, const DcmTagKey& key, Uint16 fallback = 0)
{
    Uint16 value = fallback;
    if (item.findAndGetUint16(key, value).bad())
        return fallback;
    return value;
}

// Bytes of one native frame, from the image attributes; 0 when they do not
// describe an image.
uint64_t nativeFrameBytes(DcmItem& header)
{
    const uint64_t rows = u16Of(header, DCM_Rows);
    const uint64_t columns = u16Of(header, DCM_Columns);
    const uint64_t samples = u16Of(header, DCM_SamplesPerPixel, 1);
    const uint64_t bits = u16Of(header, DCM_BitsAllocated);
    if (rows == 0 || columns == 0 || samples == 0 || bits == 0)
        return 0;
    // Subsampled colour: two chroma samples per two (422) or four (420) pixels.
    OFString photometric;
    header.findAndGetOFString(DCM_PhotometricInterpretation, photometric);
    if (samples == 3 && (photometric == "YBR_FULL_422" || photometric == "YBR_PARTIAL_422"))
        return (rows * columns * 2 * bits + 7) / 8;
    if (samples == 3 && photometric == "YBR_PARTIAL_420")
        return (rows * columns * 3 / 2 * bits + 7) / 8;
    return (rows * columns * samples * bits + 7) / 8;
}

// A copy of the header without pixel data, for one frame.
std::unique_ptr<DcmDataset> singleFrameHeader(DcmDataset& header)
{
    auto copy = std::make_unique<DcmDataset>(header);
    copy->findAndDeleteElement(DCM_PixelData);
    if (copy->tagExists(DCM_NumberOfFrames))
        copy->putAndInsertString(DCM_NumberOfFrames, "1");
    return copy;
}

FramePixels failure(int16_t status, const std::string& error)
{
    FramePixels result;
    result.Status = status;
    result.Error = error;
    return result;
}

// Native pixel data of one frame in the host's byte order: `count` bytes
// from `start` of a pixel value of which `available` bytes lie at `value`.
FramePixels nativeFrame(DcmDataset& header, const uint8_t* value, size_t available, uint64_t start, size_t count,
                        bool bigEndian, bool wordVR)
{
    FramePixels result;
    result.Dataset = singleFrameHeader(header);
    result.Xfer = EXS_LittleEndianExplicit;
    auto* pixels = new DcmPixelData(DcmTag(DCM_PixelData, wordVR ? EVR_OW : EVR_OB));
    OFCondition status;
    if (wordVR) {
        // Whole 16-bit words in the host's order. Values of 32 allocated
        // bits are stored high byte first as a whole, whatever the VR says
        // of words.
        std::vector<Uint16> words((count + 1) / 2, 0);
        auto* raw = reinterpret_cast<uint8_t*>(words.data());
        if (bigEndian && u16Of(header, DCM_BitsAllocated) == 32) {
            std::memcpy(raw, value + start, count);
            for (size_t i = 0; i + 4 <= count; i += 4) {
                std::swap(raw[i], raw[i + 3]);
                std::swap(raw[i + 1], raw[i + 2]);
            }
        } else if (bigEndian) {
            // OW in big endian stores every word of the value high byte
            // first, so byte n of the value lies at n ^ 1. Bytes of 8-bit
            // samples in an odd count end inside a word (the value's pad
            // byte comes first) and a frame may begin inside one.
            for (size_t i = 0; i < count; ++i) {
                const uint64_t at = (start + i) ^ 1u;
                raw[i] = at < available ? value[at] : 0;
            }
        } else {
            std::memcpy(raw, value + start, count);
        }
        status = pixels->putUint16Array(words.data(), static_cast<unsigned long>(words.size()));
    } else {
        status = pixels->putUint8Array(value + start, static_cast<unsigned long>(count));
    }
    if (status.bad()) {
        delete pixels;
        return failure(ZV_ERR_MEMORY, status.text());
    }
    result.Dataset->insert(pixels, true);
    return result;
}

// Compressed pixel data of one frame: an empty offset table and the fragments.
FramePixels encapsulatedFrame(DcmDataset& header, E_TransferSyntax xfer,
                              const std::vector<std::pair<const uint8_t*, uint32_t>>& fragments)
{
    FramePixels result;
    result.Dataset = singleFrameHeader(header);
    result.Xfer = xfer;
    auto* sequence = new DcmPixelSequence(DCM_PixelSequenceTag);
    sequence->insert(new DcmPixelItem(DCM_PixelItemTag));
    for (const auto& [data, length] : fragments) {
        auto* item = new DcmPixelItem(DCM_PixelItemTag);
        if (item->putUint8Array(data, length).bad()) {
            delete item;
            delete sequence;
            return failure(ZV_ERR_MEMORY, zv_text::kNoMemory);
        }
        sequence->insert(item);
    }
    auto* pixels = new DcmPixelData(DCM_PixelData);
    pixels->putOriginalRepresentation(xfer, nullptr, sequence);
    result.Dataset->insert(pixels, true);
    return result;
}

std::string frameDetail(int32_t frame, int32_t frames)
{
    return std::string(zv_text::kDetailFrame) + std::to_string(frame) + zv_text::kDetailOf + std::to_string(frames);
}

} // namespace

int32_t FrameCountOf(DcmItem& dataset)
{
    Sint32 frames = 1;
    if (dataset.findAndGetSint32(DCM_NumberOfFrames, frames).bad() || frames < 1)
        return 1;
    return frames;
}

void ConvertTextsToUtf8(DcmFileFormat& file)
{
    OFString charset;
    if (file.getDataset()->findAndGetOFStringArray(DCM_SpecificCharacterSet, charset).bad())
        return;
    if (charset.empty() || charset == "ISO_IR 192" || charset == "ISO_IR 6")
        return;
    // What cannot be converted is shown as far as it can be (never its
    // escape sequences); readers take the bytes of a set without a
    // converter as Windows-1252.
    ItemTextsToUtf8(*file.getDataset());
}

DicomObject::DicomObject(const uint8_t* data, size_t size)
{
    scan_ = ScanDicomBytes(data, size);
    if (scan_.Recognised && scan_.Deflated) {
        // A deflated dataset cannot be walked in place: inflate it behind a
        // copy of the meta information and walk that.
        inflated_.assign(data, data + scan_.DatasetOffset);
        if (!InflateDataset(data + scan_.DatasetOffset, size - scan_.DatasetOffset, inflated_)) {
            inflated_.clear();
            error_ = zv_text::kNotDicom;
            return;
        }
        data = inflated_.data();
        size = inflated_.size();
        scan_ = ScanDicomBytes(data, size, true);
    }
    if (!scan_.Recognised || !scan_.Walked) {
        error_ = zv_text::kNotDicom;
        return;
    }
    // Meta information and dataset apart: the dataset in the encoding the
    // walk used, up to the end of the last element the walk found whole.
    if (scan_.HasMeta && scan_.DatasetOffset > 0) {
        // The meta elements as explicit little endian, which they always
        // are, whatever the toolkit would guess for a file without preamble.
        const size_t metaStart = size >= 132 && std::memcmp(data + 128, "DICM", 4) == 0 ? 132 : 0;
        DcmDataset meta;
        std::string metaError;
        if (scan_.DatasetOffset > metaStart &&
            parsePart(meta, data + metaStart, scan_.DatasetOffset - metaStart, EXS_LittleEndianExplicit, true,
                      metaError)) {
            // The elements move over instead of being copied.
            while (DcmElement* element = meta.remove(0UL)) {
                if (file_.getMetaInfo()->insert(element, true).bad())
                    delete element;
            }
        }
    }
    const E_TransferSyntax syntax = Inflated() ? EXS_LittleEndianExplicit : datasetSyntax(scan_);
    readable_ = parsePart(*file_.getDataset(), data + scan_.DatasetOffset, scan_.HeaderEnd - scan_.DatasetOffset,
                          syntax, false, error_);
    if (!readable_)
        return;
    xfer_ = Dataset().getOriginalXfer();
    if (xfer_ == EXS_Unknown)
        xfer_ = syntax;
    ConvertTextsToUtf8(file_);
    indexDataset();
}

void DicomObject::indexDataset()
{
    index_.clear();
    DcmDataset& dataset = Dataset();
    index_.reserve(dataset.card());
    bool ordered = true;
    for (DcmObject* object = dataset.nextInContainer(nullptr); object != nullptr;
         object = dataset.nextInContainer(object)) {
        const DcmTagKey& tag = object->getTag();
        const uint32_t key = (uint32_t(tag.getGroup()) << 16) | tag.getElement();
        ordered = ordered && (index_.empty() || index_.back().first < key);
        index_.emplace_back(key, static_cast<DcmElement*>(object));
    }
    // The toolkit keeps an item's elements in tag order; should that ever
    // not hold, sorting keeps the binary search sound.
    if (!ordered)
        std::stable_sort(index_.begin(), index_.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
}

DcmElement* DicomObject::Find(uint16_t group, uint16_t element)
{
    if (group == 0x0002)
        return FindElement(file_, group, element);
    if (index_.size() != Dataset().card())
        indexDataset();
    const uint32_t key = (uint32_t(group) << 16) | element;
    const auto found = std::lower_bound(index_.begin(), index_.end(), key,
                                        [](const auto& entry, uint32_t k) { return entry.first < k; });
    return found != index_.end() && found->first == key ? found->second : nullptr;
}

DcmElement* DicomObject::FindIn(DcmItem& item, const DcmTagKey& key)
{
    if (&item == file_.getDataset())
        return Find(key.getGroup(), key.getElement());
    return FindTopLevelElement(item, key);
}

int32_t DicomObject::FrameCount()
{
    const int32_t declared = FrameCountOf(Dataset());
    if (declared <= 1 || !readable_ || !scan_.HasPixelData)
        return declared;
    uint64_t held = 0;
    if (scan_.Encapsulated) {
        // A block cut before the delimiter has not shown every fragment.
        if (!scan_.PixelComplete)
            return declared;
        // The first item is the offset table.
        held = scan_.Items.size() > 1 ? scan_.Items.size() - 1 : 1;
    } else {
        const uint64_t bytes = scan_.PixelComplete ? scan_.PixelAvailable : scan_.PixelDeclaredLength;
        // Frames of 1-bit data follow each other bit by bit.
        const uint64_t frameBits = u16Of(Dataset(), DCM_BitsAllocated) == 1
                                       ? uint64_t(u16Of(Dataset(), DCM_Rows)) * u16Of(Dataset(), DCM_Columns) *
                                             u16Of(Dataset(), DCM_SamplesPerPixel, 1)
                                       : nativeFrameBytes(Dataset()) * 8;
        if (frameBits == 0)
            return 1;
        // A frame that begins within the pixel data counts, whole or cut
        // short: the viewer shows a cut frame as damaged beside the good ones.
        held = (bytes * 8 + frameBits - 1) / frameBits;
    }
    return static_cast<int32_t>(std::clamp<uint64_t>(held, 1, static_cast<uint64_t>(declared)));
}

bool DicomObject::LocateNativeFrame(const uint8_t* data, size_t size, int32_t frame, NativeFrameBytes& bytes)
{
    // The same checks as ExtractFrame, in the same order, without copying.
    if (!readable_ || !scan_.HasPixelData || scan_.Encapsulated)
        return false;
    if (frame < 0 || frame >= FrameCount())
        return false;
    if (Inflated()) {
        data = inflated_.data();
        size = inflated_.size();
    }
    if (scan_.PixelEnd > size)
        return false;
    const uint64_t frameBytes = nativeFrameBytes(Dataset());
    const uint16_t bitsAllocated = u16Of(Dataset(), DCM_BitsAllocated);
    if (frameBytes == 0 || bitsAllocated == 1)
        return false;
    const uint64_t start = frameBytes * static_cast<uint64_t>(frame);
    if (start + frameBytes > scan_.PixelAvailable)
        return false;
    bool wordVR = bitsAllocated > 8;
    if (scan_.PixelVR[0] == 'O' && (scan_.PixelVR[1] == 'W' || scan_.PixelVR[1] == 'B'))
        wordVR = scan_.PixelVR[1] == 'W';
    bytes.Data = data + scan_.PixelValueOffset + start;
    bytes.Count = static_cast<size_t>(frameBytes);
    bytes.BigEndian = scan_.BigEndian;
    bytes.WordVR = wordVR;
    return true;
}

FrameItemPlan DicomObject::FrameItems(const uint8_t* data)
{
    std::vector<uint64_t> extendedOffsets;
    if (readable_) {
        // An OV value is one value of the toolkit's count: its length tells
        // how many 64-bit offsets it holds.
        Uint64* values = nullptr;
        DcmElement* table = Find(0x7FE0, 0x0001);
        if (table != nullptr && table->getUint64Array(values).good() && values != nullptr)
            extendedOffsets.assign(values, values + table->getLength() / sizeof(Uint64));
    }
    // The frames the fragments hold, not a count they cannot: planned for
    // the declared count, fragments that hold fewer frames fit no plan and
    // none of their frames could be shown.
    FrameItemPlan plan = PlanFrameItems(scan_, data, xfer_, readable_ ? FrameCount() : 1, extendedOffsets);
    if (!plan.TableProblem.empty() && !tableProblemLogged_) {
        tableProblemLogged_ = true;
        LogImagingWarning("Frames of encapsulated pixel data: " + plan.TableProblem +
                          (plan.Frames.empty() ? "; the frames cannot be told apart"
                                               : "; the frames are found from the fragments instead"));
    }
    return plan;
}

FramePixels DicomObject::ExtractFrame(const uint8_t* data, size_t size, int32_t frame)
{
    if (!readable_)
        return failure(ZV_ERR_NOT_DICOM, error_);
    const int32_t frames = FrameCount();
    if (frame < 0 || frame >= frames)
        return failure(ZV_ERR_FRAME, frameDetail(frame, frames));

    if (Inflated()) {
        data = inflated_.data();
        size = inflated_.size();
    }
    // Elements that stop making sense before any pixel data are a damaged
    // file, not an object without an image.
    if (!scan_.HasPixelData && scan_.HeaderTruncated)
        return failure(ZV_ERR_DAMAGED, zv_text::kDetailUnreadableFrom + std::to_string(scan_.HeaderEnd));
    if (!scan_.HasPixelData)
        return failure(ZV_ERR_NO_PIXELS, zv_text::kNoPixelData);
    if (scan_.PixelEnd > size)
        return failure(ZV_ERR_INCOMPLETE, zv_text::kIncomplete);

    if (!scan_.Encapsulated) {
        const uint64_t frameBytes = nativeFrameBytes(Dataset());
        if (frameBytes == 0)
            return failure(ZV_ERR_UNSUPPORTED, zv_text::kUnsupported);
        const uint16_t bitsAllocated = u16Of(Dataset(), DCM_BitsAllocated);
        // Frames of 1-bit data start on byte boundaries only when a frame has a
        // whole number of bytes; any other frame is moved to its own bytes.
        const uint64_t frameBits = uint64_t(u16Of(Dataset(), DCM_Rows)) * u16Of(Dataset(), DCM_Columns) *
                                   u16Of(Dataset(), DCM_SamplesPerPixel, 1);
        if (bitsAllocated == 1 && frame > 0 && frameBits % 8 != 0)
            return bitFrame(data + scan_.PixelValueOffset, frameBits, frame);
        const uint64_t start = frameBytes * static_cast<uint64_t>(frame);
        if (start + frameBytes > scan_.PixelAvailable) {
            return failure(ZV_ERR_INCOMPLETE, std::string(zv_text::kDetailBytes) + std::to_string(scan_.PixelAvailable) +
                                                 zv_text::kDetailNeeded + std::to_string(start + frameBytes));
        }
        bool wordVR = bitsAllocated > 8;
        if (scan_.PixelVR[0] == 'O' && (scan_.PixelVR[1] == 'W' || scan_.PixelVR[1] == 'B'))
            wordVR = scan_.PixelVR[1] == 'W';
        return nativeFrame(Dataset(), data + scan_.PixelValueOffset, scan_.PixelAvailable, start,
                           static_cast<size_t>(frameBytes), scan_.BigEndian, wordVR);
    }

    const FrameItemPlan plan = FrameItems(data);
    if (plan.Frames.size() != static_cast<size_t>(frames))
        return failure(scan_.Items.size() <= 1 ? ZV_ERR_INCOMPLETE : ZV_ERR_DECODE,
                       scan_.Items.size() <= 1 ? zv_text::kIncomplete : frameDetail(frame, frames));
    std::vector<std::pair<const uint8_t*, uint32_t>> fragments;
    const FrameItemSpan& span = plan.Frames[static_cast<size_t>(frame)];
    for (size_t index = span.First; index < span.End; ++index)
        fragments.emplace_back(data + scan_.Items[index].ValueOffset, scan_.Items[index].Length);
    return encapsulatedFrame(Dataset(), xfer_, fragments);
}

FramePixels DicomObject::bitFrame(const uint8_t* value, uint64_t frameBits, int32_t frame)
{
    // Big endian OW keeps the bits of each word high byte first: no shift
    // of the bytes alone makes the frame.
    if (scan_.BigEndian)
        return failure(ZV_ERR_UNSUPPORTED, zv_text::kUnsupported);
    const uint64_t firstBit = frameBits * static_cast<uint64_t>(frame);
    const uint64_t endByte = (firstBit + frameBits + 7) / 8;
    if (endByte > scan_.PixelAvailable) {
        return failure(ZV_ERR_INCOMPLETE, std::string(zv_text::kDetailBytes) + std::to_string(scan_.PixelAvailable) +
                                             zv_text::kDetailNeeded + std::to_string(endByte));
    }
    // Pixel n is bit n % 8 of byte n / 8: the frame's bits shifted down to
    // bit 0 of its first byte.
    const uint64_t from = firstBit / 8;
    const unsigned shift = static_cast<unsigned>(firstBit % 8);
    std::vector<uint8_t> bits(static_cast<size_t>((frameBits + 7) / 8), 0);
    for (size_t i = 0; i < bits.size(); ++i) {
        const uint64_t at = from + i;
        const unsigned low = value[at] >> shift;
        const unsigned high = shift != 0 && at + 1 < endByte ? unsigned(value[at + 1]) << (8 - shift) : 0u;
        bits[i] = static_cast<uint8_t>(low | high);
    }
    return nativeFrame(Dataset(), bits.data(), bits.size(), 0, bits.size(), false, false);
}

bool LocateNativeFrameBlock(DcmDataset& header, E_TransferSyntax xfer, const uint8_t* block, size_t size,
                            NativeFrameBytes& bytes)
{
    if (block == nullptr || size == 0 || (size >= 132 && std::memcmp(block + 128, "DICM", 4) == 0))
        return false;
    const DcmXfer x(xfer);
    if (x.isEncapsulated())
        return false;
    const uint64_t frameBytes = nativeFrameBytes(header);
    if (frameBytes == 0 || size < frameBytes)
        return false;
    bytes.Data = block;
    bytes.Count = static_cast<size_t>(frameBytes);
    bytes.BigEndian = x.getByteOrder() == EBO_BigEndian;
    bytes.WordVR = u16Of(header, DCM_BitsAllocated) > 8;
    return true;
}

FramePixels FrameFromBlock(DcmDataset& header, E_TransferSyntax xfer, const uint8_t* block, size_t size, int32_t frame)
{
    if (block == nullptr || size == 0)
        return failure(ZV_ERR_NO_PIXELS, zv_text::kNoPixelData);
    if (size >= 132 && std::memcmp(block + 128, "DICM", 4) == 0) {
        // The block holds a whole file after all.
        DicomObject whole(block, size);
        return whole.ExtractFrame(block, size, frame);
    }
    const DcmXfer x(xfer);
    if (!x.isEncapsulated()) {
        const uint64_t frameBytes = nativeFrameBytes(header);
        if (frameBytes == 0)
            return failure(ZV_ERR_UNSUPPORTED, zv_text::kUnsupported);
        if (size < frameBytes) {
            return failure(ZV_ERR_INCOMPLETE, std::string(zv_text::kDetailBytes) + std::to_string(size) +
                                                 zv_text::kDetailNeeded + std::to_string(frameBytes));
        }
        return nativeFrame(header, block, size, 0, static_cast<size_t>(frameBytes), x.getByteOrder() == EBO_BigEndian,
                           u16Of(header, DCM_BitsAllocated) > 8);
    }
    // The fragment alone, or the frame's items with their headers: a frame of
    // several fragments comes as its run of items, which tell the fragments
    // apart. Bytes that are not such a run exactly are one fragment.
    std::vector<std::pair<const uint8_t*, uint32_t>> fragments;
    for (size_t at = 0; at + 8 <= size && block[at] == 0xFE && block[at + 1] == 0xFF && block[at + 2] == 0x00 &&
                        block[at + 3] == 0xE0;) {
        const uint32_t itemLength = uint32_t(block[at + 4]) | (uint32_t(block[at + 5]) << 8) |
                                    (uint32_t(block[at + 6]) << 16) | (uint32_t(block[at + 7]) << 24);
        if (itemLength > size - at - 8)
            break;
        fragments.emplace_back(block + at + 8, itemLength);
        at += 8 + size_t(itemLength);
        if (at == size)
            return encapsulatedFrame(header, xfer, fragments);
    }
    if (size > UINT32_MAX)
        return failure(ZV_ERR_UNSUPPORTED, zv_text::kUnsupported);
    return encapsulatedFrame(header, xfer, {{block, static_cast<uint32_t>(size)}});
}
