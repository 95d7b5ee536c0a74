#include "PlainElementReader.h"

#include "DicomByteScanner.h"

#include <dcmtk/dcmdata/dcdatset.h>
#include <dcmtk/dcmdata/dcistrmb.h>
#include <dcmtk/dcmdata/dcvr.h>

#include <cstring>
#include <mutex>
#include <vector>

namespace {

// How a plain element's value goes into the toolkit's element.
enum class PlainKind { None, Text, Bytes, U16, S16, U32, S32, F32, F64 };

struct PlainVR {
    PlainKind Kind = PlainKind::None;
    DcmEVR Evr = EVR_UNKNOWN;
    size_t Unit = 1;   // bytes per value
};

constexpr uint16_t vrCode(char first, char second)
{
    return static_cast<uint16_t>((uint16_t(uint8_t(first)) << 8) | uint8_t(second));
}

// The plain VRs; anything else (sequences, UN, AT, the other O.. VRs, 64-bit
// integers, letters that are no VR) goes to the toolkit.
PlainVR plainVROf(uint8_t first, uint8_t second)
{
    switch (vrCode(char(first), char(second))) {
    case vrCode('A', 'E'): return {PlainKind::Text, EVR_AE, 1};
    case vrCode('A', 'S'): return {PlainKind::Text, EVR_AS, 1};
    case vrCode('C', 'S'): return {PlainKind::Text, EVR_CS, 1};
    case vrCode('D', 'A'): return {PlainKind::Text, EVR_DA, 1};
    case vrCode('D', 'S'): return {PlainKind::Text, EVR_DS, 1};
    case vrCode('D', 'T'): return {PlainKind::Text, EVR_DT, 1};
    case vrCode('I', 'S'): return {PlainKind::Text, EVR_IS, 1};
    case vrCode('L', 'O'): return {PlainKind::Text, EVR_LO, 1};
    case vrCode('L', 'T'): return {PlainKind::Text, EVR_LT, 1};
    case vrCode('P', 'N'): return {PlainKind::Text, EVR_PN, 1};
    case vrCode('S', 'H'): return {PlainKind::Text, EVR_SH, 1};
    case vrCode('S', 'T'): return {PlainKind::Text, EVR_ST, 1};
    case vrCode('T', 'M'): return {PlainKind::Text, EVR_TM, 1};
    case vrCode('U', 'C'): return {PlainKind::Text, EVR_UC, 1};
    case vrCode('U', 'I'): return {PlainKind::Text, EVR_UI, 1};
    case vrCode('U', 'R'): return {PlainKind::Text, EVR_UR, 1};
    case vrCode('U', 'T'): return {PlainKind::Text, EVR_UT, 1};
    case vrCode('O', 'B'): return {PlainKind::Bytes, EVR_OB, 1};
    case vrCode('U', 'S'): return {PlainKind::U16, EVR_US, 2};
    case vrCode('S', 'S'): return {PlainKind::S16, EVR_SS, 2};
    case vrCode('U', 'L'): return {PlainKind::U32, EVR_UL, 4};
    case vrCode('S', 'L'): return {PlainKind::S32, EVR_SL, 4};
    case vrCode('F', 'L'): return {PlainKind::F32, EVR_FL, 4};
    case vrCode('F', 'D'): return {PlainKind::F64, EVR_FD, 8};
    default: return {};
    }
}

uint16_t plainU16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t plainU32(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// One element as the walk sees it.
struct PlainElement {
    uint16_t Group = 0;
    uint16_t Element = 0;
    PlainVR Vr;
    size_t ValueOffset = 0;
    uint32_t Length = 0;
};

// Reads the element header at pos and says whether the element is plain.
// Group 0002 is plain only in the meta information; group lengths other than
// one 32-bit UL, private groups, the command group, overlays and curves
// (whose elements the toolkit makes by their tag) and everything from the
// pixel data's group on are not.
bool readPlainElement(const uint8_t* data, size_t size, size_t pos, bool metaGroup, PlainElement& e)
{
    if (size - pos < 8)
        return false;
    e.Group = plainU16(data + pos);
    e.Element = plainU16(data + pos + 2);
    const bool groupPlain = metaGroup ? e.Group == 0x0002
                                      : e.Group >= 0x0008 && e.Group < 0x5000 && (e.Group & 1) == 0;
    if (!groupPlain)
        return false;
    e.Vr = plainVROf(data[pos + 4], data[pos + 5]);
    if (e.Vr.Kind == PlainKind::None || (e.Element == 0x0000 && e.Vr.Evr != EVR_UL))
        return false;
    if (ExplicitVRHasLongLength(data[pos + 4], data[pos + 5])) {
        if (size - pos < 12)
            return false;
        e.Length = plainU32(data + pos + 8);
        e.ValueOffset = pos + 12;
    } else {
        e.Length = plainU16(data + pos + 6);
        e.ValueOffset = pos + 8;
    }
    if (e.Length == 0xFFFFFFFFu || e.Length % 2 != 0 || e.Length % e.Vr.Unit != 0 || e.Length > size - e.ValueOffset)
        return false;
    if (e.Element == 0x0000 && e.Length != 4)
        return false;
    // The toolkit's UID element takes a value set from "=" and a name for
    // the UID of that name; one read from the bytes stays as it stands.
    return !(e.Vr.Evr == EVR_UI && e.Length > 0 && data[e.ValueOffset] == '=');
}

// Numbers of the element's bytes, copied to aligned storage first.
template <typename T>
OFCondition putNumbers(DcmElement& element, const uint8_t* value, uint32_t length, std::vector<uint64_t>& scratch,
                       OFCondition (DcmElement::*put)(const T*, const unsigned long))
{
    scratch.resize((size_t(length) + sizeof(uint64_t) - 1) / sizeof(uint64_t));
    std::memcpy(scratch.data(), value, length);
    return (element.*put)(reinterpret_cast<const T*>(scratch.data()), length / sizeof(T));
}

// The element made as the toolkit's parser makes it from the same bytes.
DcmElement* makePlainElement(const PlainElement& e, const uint8_t* data, std::vector<uint64_t>& scratch)
{
    DcmElement* element = nullptr;
    if (DcmItem::newDicomElementWithVR(element, DcmTag(e.Group, e.Element, DcmVR(e.Vr.Evr))).bad() ||
        element == nullptr)
        return nullptr;
    if (e.Length == 0)
        return element;
    const uint8_t* value = data + e.ValueOffset;
    OFCondition status;
    switch (e.Vr.Kind) {
    case PlainKind::Text:
        status = element->putString(reinterpret_cast<const char*>(value), e.Length);
        break;
    case PlainKind::Bytes:
        status = element->putUint8Array(value, e.Length);
        break;
    case PlainKind::U16:
        status = putNumbers<Uint16>(*element, value, e.Length, scratch, &DcmElement::putUint16Array);
        break;
    case PlainKind::S16:
        status = putNumbers<Sint16>(*element, value, e.Length, scratch, &DcmElement::putSint16Array);
        break;
    case PlainKind::U32:
        status = putNumbers<Uint32>(*element, value, e.Length, scratch, &DcmElement::putUint32Array);
        break;
    case PlainKind::S32:
        status = putNumbers<Sint32>(*element, value, e.Length, scratch, &DcmElement::putSint32Array);
        break;
    case PlainKind::F32:
        status = putNumbers<Float32>(*element, value, e.Length, scratch, &DcmElement::putFloat32Array);
        break;
    case PlainKind::F64:
        status = putNumbers<Float64>(*element, value, e.Length, scratch, &DcmElement::putFloat64Array);
        break;
    case PlainKind::None:
        status = EC_IllegalCall;
        break;
    }
    if (status.bad()) {
        delete element;
        return nullptr;
    }
    return element;
}

// A run of elements that are not plain, parsed by the toolkit and moved
// into the item behind the elements already there.
bool readRunWithToolkit(DcmItem& item, const uint8_t* data, size_t size, E_TransferSyntax xfer)
{
    DcmDataset ownRun;
    // The first run of a dataset is read into the dataset itself.
    DcmDataset& run = item.ident() == EVR_dataset && item.card() == 0 ? static_cast<DcmDataset&>(item) : ownRun;
    if (ReadWithToolkit(run, data, size, xfer).bad())
        return false;
    if (&run == &item)
        return true;
    while (DcmElement* element = run.remove(0UL)) {
        if (item.insert(element, OFFalse, OFFalse).bad()) {
            delete element;
            return false;
        }
    }
    return true;
}

} // namespace

OFCondition ReadWithToolkit(DcmDataset& dataset, const uint8_t* data, size_t size, E_TransferSyntax xfer)
{
    static std::once_flag dictionaryVR;
    std::call_once(dictionaryVR, [] { dcmEnableUnknownVRConversion.set(OFTrue); });
    DcmInputBufferStream stream;
    stream.setBuffer(data, static_cast<offile_off_t>(size));
    stream.setEos();
    dataset.transferInit();
    const OFCondition status = dataset.read(stream, xfer, EGL_noChange, DCM_MaxReadLength);
    dataset.transferEnd();
    stream.releaseBuffer();
    return status;
}

bool ReadPlainElements(DcmItem& item, const uint8_t* data, size_t size, E_TransferSyntax xfer, bool metaGroup)
{
    const DcmXfer encoding(xfer);
    if ((data == nullptr && size != 0) || !encoding.isExplicitVR() || encoding.getByteOrder() != EBO_LittleEndian ||
        encoding.getStreamCompression() != ESC_none)
        return false;
    // A dataset learns the encoding it was read in from the toolkit's read:
    // its first element is always the toolkit's. The meta information's
    // elements move on to the file's own meta information, which keeps no
    // such record.
    const bool dataset = item.ident() == EVR_dataset && !metaGroup;
    std::vector<uint64_t> scratch;
    size_t pos = 0;
    size_t runStart = size;   // start of the pending run of other elements; size: none
    uint32_t lastTag = 0;
    bool first = true;
    while (pos < size) {
        const size_t end = DicomElementEnd(data, size, pos, true, false);
        if (end == 0 || end <= pos)
            return false;
        const uint32_t tag = (uint32_t(plainU16(data + pos)) << 16) | plainU16(data + pos + 2);
        if (!first && tag <= lastTag)
            return false;   // out of order or twice: the toolkit's own rules apply
        first = false;
        lastTag = tag;
        PlainElement plain;
        if ((dataset && pos == 0) || !readPlainElement(data, end, pos, metaGroup, plain) ||
            plain.ValueOffset + plain.Length != end) {
            if (runStart == size)
                runStart = pos;
            pos = end;
            continue;
        }
        if (runStart != size) {
            if (!readRunWithToolkit(item, data + runStart, pos - runStart, xfer))
                return false;
            runStart = size;
        }
        DcmElement* element = makePlainElement(plain, data, scratch);
        if (element == nullptr)
            return false;
        if (item.insert(element, OFFalse, OFFalse).bad()) {
            delete element;
            return false;
        }
        pos = end;
    }
    if (runStart != size)
        return readRunWithToolkit(item, data + runStart, size - runStart, xfer);
    return true;
}
