#include "DicomByteScanner.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dctag.h>
#include <dcmtk/dcmdata/dcvr.h>
#include <dcmtk/dcmdata/dcuid.h>
#include <dcmtk/dcmdata/dcxfer.h>

#include <cstring>

namespace {

constexpr uint32_t kUndefinedLength = 0xFFFFFFFFu;
constexpr size_t kFailed = static_cast<size_t>(-1);
// Nesting deeper than this is taken for garbage (and keeps the walk's stack small).
constexpr int kMaxDepth = 64;

struct Reader {
    const uint8_t* data;
    size_t size;

    uint16_t u16(size_t pos, bool bigEndian) const
    {
        return bigEndian ? uint16_t((data[pos] << 8) | data[pos + 1]) : uint16_t(data[pos] | (data[pos + 1] << 8));
    }
    uint32_t u32(size_t pos, bool bigEndian) const
    {
        if (bigEndian)
            return (uint32_t(data[pos]) << 24) | (uint32_t(data[pos + 1]) << 16) | (uint32_t(data[pos + 2]) << 8) |
                   uint32_t(data[pos + 3]);
        return uint32_t(data[pos]) | (uint32_t(data[pos + 1]) << 8) | (uint32_t(data[pos + 2]) << 16) |
               (uint32_t(data[pos + 3]) << 24);
    }
    bool has(size_t pos, size_t count) const { return pos <= size && count <= size - pos; }
};

bool isUpper(uint8_t c) { return c >= 'A' && c <= 'Z'; }

// Whether an explicit VR is followed by two reserved bytes and a 32-bit
// length. The toolkit's own VR table decides, so that the walk and the
// parser agree on every element boundary, also for letters that are no VR.
bool toolkitLongVR(uint8_t first, uint8_t second)
{
    const char name[3] = {char(first), char(second), '\0'};
    return DcmVR(name).usesExtendedLengthEncoding();
}

// The toolkit's answers for every pair of capital letters, asked once: its
// own look-up compares the name with each entry of its table, and a header
// has an element every few dozen bytes.
class LongVRTable {
public:
    LongVRTable()
    {
        for (uint8_t a = 'A'; a <= 'Z'; ++a)
            for (uint8_t b = 'A'; b <= 'Z'; ++b)
                long_[index(a, b)] = toolkitLongVR(a, b);
    }
    bool operator()(uint8_t first, uint8_t second) const
    {
        if (!isUpper(first) || !isUpper(second))
            return toolkitLongVR(first, second);
        return long_[index(first, second)];
    }

private:
    static size_t index(uint8_t first, uint8_t second) { return size_t(first - 'A') * 26 + size_t(second - 'A'); }
    bool long_[26 * 26] = {};
};

bool isLongVR(const uint8_t* vr)
{
    return ExplicitVRHasLongLength(vr[0], vr[1]);
}

struct ElementHeader {
    uint16_t group = 0;
    uint16_t element = 0;
    uint8_t vr[2] = {0, 0};
    uint32_t length = 0;
    size_t valueOffset = 0;
};

// Reads an element header at pos; false when it is not wholly present.
bool readHeader(const Reader& r, size_t pos, bool explicitVR, bool bigEndian, ElementHeader& h)
{
    if (!r.has(pos, 8))
        return false;
    h.group = r.u16(pos, bigEndian);
    h.element = r.u16(pos + 2, bigEndian);
    h.vr[0] = h.vr[1] = 0;
    if (h.group == 0xFFFE || !explicitVR) {
        // Items and delimiters carry no VR, nor does anything in implicit VR.
        h.length = r.u32(pos + 4, bigEndian);
        h.valueOffset = pos + 8;
        return true;
    }
    h.vr[0] = r.data[pos + 4];
    h.vr[1] = r.data[pos + 5];
    if (isLongVR(h.vr)) {
        if (!r.has(pos, 12))
            return false;
        h.length = r.u32(pos + 8, bigEndian);
        h.valueOffset = pos + 12;
    } else {
        // Letters that are no VR: a 16-bit length, as the toolkit assumes too.
        h.length = r.u16(pos + 6, bigEndian);
        h.valueOffset = pos + 8;
    }
    return true;
}

// Whether an explicit VR makes the toolkit read an element of undefined
// length as unknown contents, whose items it reads in implicit VR: UN, and
// letters (or other bytes) that name no VR.
bool readsAsUnknown(const uint8_t* vr)
{
    if (vr[0] == 'U' && vr[1] == 'N')
        return true;
    const char name[3] = {char(vr[0]), char(vr[1]), '\0'};
    const DcmEVR evr = DcmVR(name).getEVR();
    return evr == EVR_UNKNOWN || evr == EVR_UNKNOWN2B || evr == EVR_UN;
}

bool isSequence(const ElementHeader& h, bool explicitVR)
{
    if (explicitVR)
        return h.vr[0] == 'S' && h.vr[1] == 'Q';
    // Implicit VR: the dictionary says which tags are sequences, as it does
    // for the toolkit's parser.
    return DcmTag(h.group, h.element).getEVR() == EVR_SQ;
}

size_t walkSequence(const Reader& r, size_t pos, size_t end, bool definedLength, bool explicitVR, bool bigEndian,
                    int depth);

// Walks the fragments of encapsulated pixel data up to their sequence
// delimiter: items whose values are codestreams, not elements. The position
// after the delimiter, or kFailed.
size_t walkFragments(const Reader& r, size_t pos, bool bigEndian)
{
    while (true) {
        if (!r.has(pos, 8) || r.u16(pos, bigEndian) != 0xFFFE)
            return kFailed;
        const uint16_t element = r.u16(pos + 2, bigEndian);
        const uint32_t length = r.u32(pos + 4, bigEndian);
        if (element == 0xE0DD)
            return pos + 8;
        if (element != 0xE000 || length == kUndefinedLength || !r.has(pos + 8, length))
            return kFailed;
        pos += 8 + length;
    }
}

// Walks elements from pos: up to `end` exactly (a defined-length item or the
// value of a defined-length sequence), or up to the item delimiter when
// `untilDelimiter` is set. The position after them, or kFailed when a length
// does not fit where it stands. Nested sequences are walked the same way, so
// no element length larger than its surroundings reaches the parser.
size_t walkElements(const Reader& r, size_t pos, size_t end, bool untilDelimiter, bool explicitVR, bool bigEndian,
                    int depth)
{
    if (depth > kMaxDepth)
        return kFailed;
    const Reader bounded{r.data, end};
    while (true) {
        if (!untilDelimiter && pos == end)
            return pos;
        ElementHeader h;
        if (!readHeader(bounded, pos, explicitVR, bigEndian, h))
            return kFailed;
        if (h.group == 0xFFFE) {
            if (untilDelimiter && h.element == 0xE00D)
                return pos + 8;
            return kFailed;
        }
        if (h.length == kUndefinedLength && h.group == 0x7FE0 && h.element == 0x0010) {
            // The compressed pixel data of an image inside an item (an icon):
            // fragments, as the toolkit reads them; the image's own pixel
            // data remain the top-level element.
            pos = walkFragments(bounded, h.valueOffset, bigEndian);
        } else if (h.length == kUndefinedLength) {
            const bool un = explicitVR && readsAsUnknown(h.vr);
            pos = walkSequence(bounded, h.valueOffset, end, false, un ? false : explicitVR, un ? false : bigEndian,
                               depth + 1);
        } else if (!bounded.has(h.valueOffset, h.length)) {
            return kFailed;
        } else if (isSequence(h, explicitVR)) {
            const size_t valueEnd = h.valueOffset + h.length;
            pos = walkSequence(bounded, h.valueOffset, valueEnd, true, explicitVR, bigEndian, depth + 1);
            if (pos != valueEnd)
                return kFailed;
        } else {
            pos = h.valueOffset + h.length;
        }
        if (pos == kFailed)
            return kFailed;
    }
}

// Walks the items of a sequence: up to `end` exactly when the sequence has a
// defined length, else up to its delimiter. The position after them, or kFailed.
size_t walkSequence(const Reader& r, size_t pos, size_t end, bool definedLength, bool explicitVR, bool bigEndian,
                    int depth)
{
    if (depth > kMaxDepth)
        return kFailed;
    const Reader bounded{r.data, end};
    while (true) {
        if (definedLength && pos == end)
            return pos;
        if (!bounded.has(pos, 8))
            return kFailed;
        const uint16_t group = bounded.u16(pos, bigEndian);
        const uint16_t element = bounded.u16(pos + 2, bigEndian);
        const uint32_t length = bounded.u32(pos + 4, bigEndian);
        if (group != 0xFFFE)
            return kFailed;
        if (element == 0xE0DD)
            return definedLength ? kFailed : pos + 8;
        if (element != 0xE000)
            return kFailed;
        if (length == kUndefinedLength) {
            pos = walkElements(bounded, pos + 8, end, true, explicitVR, bigEndian, depth + 1);
        } else {
            if (!bounded.has(pos + 8, length))
                return kFailed;
            const size_t itemEnd = pos + 8 + length;
            pos = walkElements(bounded, pos + 8, itemEnd, false, explicitVR, bigEndian, depth + 1);
            if (pos != itemEnd)
                return kFailed;
        }
        if (pos == kFailed)
            return kFailed;
    }
}

void classifyTransferSyntax(DicomByteScan& scan)
{
    const DcmXfer xfer(scan.TransferSyntaxUID.c_str());
    if (xfer.getXfer() == EXS_Unknown) {
        // Unknown syntaxes are taken for explicit little endian, like most
        // private compressions are.
        scan.ExplicitVR = true;
        scan.BigEndian = false;
        return;
    }
    scan.ExplicitVR = xfer.isExplicitVR();
    scan.BigEndian = xfer.getByteOrder() == EBO_BigEndian;
    scan.Deflated = xfer.getStreamCompression() != ESC_none;
}

// Guesses the encoding of a dataset without meta information from its first
// element, as the toolkit does; false when it does not look like a dataset.
bool guessEncoding(const Reader& r, DicomByteScan& scan)
{
    const size_t pos = scan.DatasetOffset;
    if (!r.has(pos, 8))
        return false;
    const uint16_t groupLE = r.u16(pos, false);
    const uint16_t groupBE = r.u16(pos, true);
    scan.ExplicitVR = isUpper(r.data[pos + 4]) && isUpper(r.data[pos + 5]);
    // Implicit VR is little endian only; explicit VR may be either.
    scan.BigEndian = scan.ExplicitVR && groupBE < groupLE;
    const uint16_t group = scan.BigEndian ? groupBE : groupLE;
    // Datasets start with a low group (command, meta, identifying).
    if (group > 0x0028 || (group & 1) != 0)
        return false;
    if (scan.ExplicitVR)
        scan.TransferSyntaxUID = scan.BigEndian ? UID_BigEndianExplicitTransferSyntax : UID_LittleEndianExplicitTransferSyntax;
    else
        scan.TransferSyntaxUID = UID_LittleEndianImplicitTransferSyntax;
    return true;
}

void walkEncapsulated(const Reader& r, DicomByteScan& scan)
{
    size_t pos = scan.PixelValueOffset;
    scan.PixelEnd = pos;
    while (true) {
        if (!r.has(pos, 8))
            break;
        const uint16_t group = r.u16(pos, scan.BigEndian);
        const uint16_t element = r.u16(pos + 2, scan.BigEndian);
        const uint32_t length = r.u32(pos + 4, scan.BigEndian);
        if (group != 0xFFFE)
            break;
        if (element == 0xE0DD) {
            scan.PixelComplete = true;
            pos += 8;
            break;
        }
        if (element != 0xE000 || length == kUndefinedLength || !r.has(pos + 8, length))
            break;
        scan.Items.push_back({pos + 8, length});
        pos += 8 + length;
    }
    scan.PixelEnd = scan.PixelComplete ? pos : (scan.Items.empty() ? scan.PixelValueOffset
                                                                  : scan.Items.back().ValueOffset + scan.Items.back().Length);
    if (!scan.PixelComplete && r.size > scan.PixelEnd)
        scan.PixelEnd = r.size;
    scan.PixelAvailable = scan.PixelEnd - scan.PixelValueOffset;
}

// The end of a top-level element whose header is read (its value with every
// nested item), or kFailed.
size_t topLevelEnd(const Reader& r, const ElementHeader& h, bool explicitVR, bool bigEndian)
{
    if (h.length == kUndefinedLength) {
        const bool un = explicitVR && readsAsUnknown(h.vr);
        return walkSequence(r, h.valueOffset, r.size, false, un ? false : explicitVR, un ? false : bigEndian, 0);
    }
    if (!r.has(h.valueOffset, h.length))
        return kFailed;
    if (isSequence(h, explicitVR)) {
        const size_t end = h.valueOffset + h.length;
        return walkSequence(r, h.valueOffset, end, true, explicitVR, bigEndian, 0) == end ? end : kFailed;
    }
    return h.valueOffset + h.length;
}

void walkDataset(const Reader& r, DicomByteScan& scan)
{
    size_t pos = scan.DatasetOffset;
    scan.HeaderEnd = pos;
    scan.Walked = true;
    while (pos < r.size) {
        ElementHeader h;
        if (!readHeader(r, pos, scan.ExplicitVR, scan.BigEndian, h)) {
            scan.HeaderTruncated = true;
            return;
        }
        if (h.group == 0xFFFE) {
            // An item or delimiter at the top level: not a sound dataset.
            scan.HeaderTruncated = true;
            return;
        }
        if (h.group == 0x7FE0 && h.element == 0x0010) {
            scan.HasPixelData = true;
            scan.PixelHeaderOffset = pos;
            scan.PixelValueOffset = h.valueOffset;
            if (scan.ExplicitVR) {
                scan.PixelVR[0] = char(h.vr[0]);
                scan.PixelVR[1] = char(h.vr[1]);
            }
            if (h.length == kUndefinedLength) {
                scan.Encapsulated = true;
                walkEncapsulated(r, scan);
            } else {
                scan.PixelDeclaredLength = h.length;
                const size_t present = r.size - h.valueOffset;
                scan.PixelAvailable = present < h.length ? present : h.length;
                scan.PixelComplete = scan.PixelAvailable == h.length;
                scan.PixelEnd = h.valueOffset + scan.PixelAvailable;
            }
            return;
        }
        const size_t next = topLevelEnd(r, h, scan.ExplicitVR, scan.BigEndian);
        if (next == kFailed) {
            scan.HeaderTruncated = true;
            return;
        }
        pos = next;
        scan.HeaderEnd = pos;
    }
}

} // namespace

size_t DicomElementEnd(const uint8_t* data, size_t size, size_t pos, bool explicitVR, bool bigEndian)
{
    const Reader r{data, size};
    ElementHeader h;
    if (data == nullptr || !readHeader(r, pos, explicitVR, bigEndian, h) || h.group == 0xFFFE)
        return 0;
    const size_t end = topLevelEnd(r, h, explicitVR, bigEndian);
    return end == kFailed ? 0 : end;
}

DicomByteScan ScanDicomBytes(const uint8_t* data, size_t size, bool datasetInflated)
{
    DicomByteScan scan;
    if (data == nullptr || size < 8)
        return scan;
    const Reader r{data, size};

    size_t pos = 0;
    if (size >= 132 && std::memcmp(data + 128, "DICM", 4) == 0) {
        pos = 132;
        scan.HasMeta = true;
    } else if (r.u16(0, false) == 0x0002 && isUpper(data[4]) && isUpper(data[5])) {
        scan.HasMeta = true;  // meta information without the preamble
    }

    if (scan.HasMeta) {
        // The meta header: explicit VR little endian, group 0002.
        while (r.has(pos, 8) && r.u16(pos, false) == 0x0002) {
            ElementHeader h;
            if (!readHeader(r, pos, true, false, h) || h.length == kUndefinedLength || !r.has(h.valueOffset, h.length)) {
                scan.Recognised = true;
                scan.DatasetOffset = pos;
                scan.HeaderEnd = pos;
                scan.HeaderTruncated = true;
                return scan;
            }
            if (h.element == 0x0010) {
                std::string uid(reinterpret_cast<const char*>(data + h.valueOffset), h.length);
                while (!uid.empty() && (uid.back() == '\0' || uid.back() == ' '))
                    uid.pop_back();
                scan.TransferSyntaxUID = uid;
            }
            pos = h.valueOffset + h.length;
        }
        scan.Recognised = true;
    }
    scan.DatasetOffset = pos;
    scan.HeaderEnd = pos;

    if (!scan.TransferSyntaxUID.empty()) {
        classifyTransferSyntax(scan);
        if (datasetInflated && scan.Deflated) {
            scan.Deflated = false;
            scan.ExplicitVR = true;
            scan.BigEndian = false;
        }
    } else if (!guessEncoding(r, scan)) {
        // Meta information without a transfer syntax and no readable start,
        // or no DICOM at all.
        return scan;
    } else {
        scan.Recognised = true;
    }
    if (scan.Deflated)
        return scan;
    walkDataset(r, scan);
    return scan;
}

bool ExplicitVRHasLongLength(uint8_t first, uint8_t second)
{
    static const LongVRTable table;
    return table(first, second);
}
