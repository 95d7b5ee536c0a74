/*
 * Turns DICOM elements into plain values in two stages: the Find functions locate an element, by
 * tag or along a path that ParseTagPath has split, and ElementText, ElementInt and ElementFloat
 * convert what it holds. The two number readers hand certain VRs to each other, and CopyText moves
 * a finished text into a fixed buffer. The LUT readers go in order, because ReadLutData needs the
 * entry count and bit depth from ReadLutDescriptor. Nothing is kept between calls, and a returned
 * element pointer still belongs to its dataset or file.
 */
#include "DicomValues.h"

#include "Cp1252.h"
#include "QVNumberText.h"
#include "QVTextHelpers.h"
#include "ZirivavApi.h"

#include <dcmtk/dcmdata/dcdatset.h>
#include <dcmtk/dcmdata/dcmetinf.h>
#include <dcmtk/dcmdata/dcsequen.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Takes exactly four hexadecimal digits of either case, shifting in four bits per digit: "7FE0"
// grows through 0x7, 0x7F and 0x7FE to 0x7FE0. The output is left alone on failure.
bool parseHex(std::string_view text, uint16_t& value)
{
    if (text.size() != 4)
        return false;
    uint32_t v = 0;
    for (char c : text) {
        v <<= 4;
        if (c >= '0' && c <= '9')
            v |= uint32_t(c - '0');
        else if (c >= 'a' && c <= 'f')
            v |= uint32_t(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            v |= uint32_t(c - 'A' + 10);
        else
            return false;
    }
    value = static_cast<uint16_t>(v);
    return true;
}

// The only negative number accepted is the literal "-1", the mark of a path's last step; a plus
// sign or a blank is refused like any other non-digit.
bool parseItem(std::string_view text, int32_t& value)
{
    if (text == "-1") {
        value = -1;
        return true;
    }
    // Nine digits at most keep the sum below within int32_t: 999999999 fits, while ten digits
    // could pass 2147483647.
    if (text.empty() || text.size() > 9)
        return false;
    int32_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
    }
    value = v;
    return true;
}

// Besides the plain integer VRs this takes in the toolkit's internal xs and lt, which stand for
// elements whose VR is still open between US, SS and OW. IS is not here: it is stored as text and
// parsed as such.
bool isIntegerVR(DcmEVR vr)
{
    return vr == EVR_US || vr == EVR_SS || vr == EVR_UL || vr == EVR_SL || vr == EVR_AT || vr == EVR_xs ||
           vr == EVR_lt || vr == EVR_SV || vr == EVR_UV;
}

} // namespace

// Splits at slashes, then each step at its first two commas. "0008,1140,0/0008,1150,-1" gives
// {0x0008, 0x1140, 0} and {0x0008, 0x1150, -1}. On false, steps may hold the part parsed so far,
// so callers must go by the result.
bool ParseTagPath(const char* path, std::vector<TagPathStep>& steps)
{
    steps.clear();
    if (path == nullptr || *path == '\0')
        return false;
    std::string_view rest(path);
    while (true) {
        const size_t slash = rest.find('/');
        // Without a slash, find gives npos and substr takes the whole rest, which is then the last
        // step. A trailing slash leaves an empty step, which fails for want of commas.
        const std::string_view step = rest.substr(0, slash);
        const size_t c1 = step.find(',');
        // A third comma is not looked for here; it stays in the item text, where parseItem refuses
        // it.
        const size_t c2 = c1 == std::string_view::npos ? c1 : step.find(',', c1 + 1);
        if (c1 == std::string_view::npos || c2 == std::string_view::npos)
            return false;
        TagPathStep s;
        if (!parseHex(step.substr(0, c1), s.Group) || !parseHex(step.substr(c1 + 1, c2 - c1 - 1), s.Element) ||
            !parseItem(step.substr(c2 + 1), s.Item))
            return false;
        steps.push_back(s);
        if (slash == std::string_view::npos)
            break;
        rest = rest.substr(slash + 1);
    }
    // Item -1 must appear on the last step and nowhere else: a path that ends in an item number,
    // or has -1 in the middle, is refused.
    for (size_t i = 0; i < steps.size(); ++i) {
        const bool last = i + 1 == steps.size();
        if (last != (steps[i].Item == -1))
            return false;
    }
    return steps.size() <= 32;
}

DcmElement* FindElement(DcmFileFormat& file, uint16_t group, uint16_t element)
{
    DcmElement* found = nullptr;
    const DcmTagKey key(group, element);
    // Group 0002 lives in the meta header, not in the dataset, so a miss there ends the search.
    if (group == 0x0002) {
        if (file.getMetaInfo() != nullptr && file.getMetaInfo()->findAndGetElement(key, found).good())
            return found;
        return nullptr;
    }
    return FindTopLevelElement(*file.getDataset(), key);
}

DcmElement* FindTopLevelElement(DcmItem& item, const DcmTagKey& key)
{
    // The toolkit's own search builds a search stack on the heap for every
    // look-up and walks every element for an absent one; a header is asked
    // for dozens of values, most of them absent. An item keeps its elements
    // in increasing tag order, so the walk ends at the first larger tag.
    for (DcmObject* object = item.nextInContainer(nullptr); object != nullptr; object = item.nextInContainer(object)) {
        // For example, with 0008,0060 and 0010,0010 present, a search for 0008,0070 stops at
        // 0010,0010 without visiting the rest of the header.
        const DcmTagKey& tag = object->getTag();
        if (tag == key)
            return static_cast<DcmElement*>(object);
        if (key < tag)
            return nullptr;
    }
    return nullptr;
}

// Walks down one sequence item per step and reads the element in the item reached last. The last
// step is known by its position, and its Item value is not used. An empty path gives null.
DcmElement* FindElementByPath(DcmItem& dataset, const std::vector<TagPathStep>& steps)
{
    DcmItem* item = &dataset;
    for (size_t i = 0; i < steps.size(); ++i) {
        const DcmTagKey key(steps[i].Group, steps[i].Element);
        if (i + 1 == steps.size()) {
            DcmElement* found = nullptr;
            // OFFalse keeps the search on this item's own level, so an element of the same tag
            // nested deeper cannot be returned by mistake.
            if (item->findAndGetElement(key, found, OFFalse).good())
                return found;
            return nullptr;
        }
        DcmItem* next = nullptr;
        if (item->findAndGetSequenceItem(key, next, static_cast<signed long>(steps[i].Item)).bad() || next == nullptr)
            return nullptr;
        item = next;
    }
    return nullptr;
}

// On failure the text is left as it was, which DatasetText relies on to return "" for an
// unreadable element.
bool ElementText(DcmElement& element, std::string& text)
{
    OFString value;
    if (element.getOFStringArray(value).bad())
        return false;
    text.assign(value.c_str(), value.length());
    // Trailing NUL padding of binary-looking values is not text.
    while (!text.empty() && text.back() == '\0')
        text.pop_back();
    if (!IsValidUtf8(text))
        text = Cp1252ToUtf8(text, true);
    return true;
}

// Chooses the route by VR: integer VRs through the toolkit's getters, FL, FD and DS through
// ElementFloat, everything else, IS included, as text. The output changes only on success, and an
// element without values is a failure, not 0.
bool ElementInt(DcmElement& element, int32_t& value)
{
    const DcmEVR vr = element.getVR();
    if (element.getVM() == 0)
        return false;
    // The getters are tried in turn until one accepts the element, since the toolkit refuses a
    // getter that does not suit the element's class.
    if (isIntegerVR(vr)) {
        Sint32 s = 0;
        if (element.getSint32(s).good()) {
            value = s;
            return true;
        }
        Uint32 u = 0;
        if (element.getUint32(u).good()) {
            // Unsigned values beyond the int32_t range stop at its maximum instead of turning
            // negative: 4000000000 becomes 2147483647.
            value = static_cast<int32_t>(std::min<Uint32>(u, Uint32(std::numeric_limits<int32_t>::max())));
            return true;
        }
        Uint16 u16 = 0;
        if (element.getUint16(u16).good()) {
            value = u16;
            return true;
        }
        Sint16 s16 = 0;
        if (element.getSint16(s16).good()) {
            value = s16;
            return true;
        }
        return false;
    }
    if (vr == EVR_FL || vr == EVR_FD || vr == EVR_DS) {
        double d = 0.0;
        // NaN and infinity have no integer to stand for them and count as unreadable.
        if (!ElementFloat(element, d) || !std::isfinite(d))
            return false;
        d = std::trunc(d);
        // The limits are tested before the cast because converting an out-of-range double to an
        // integer is undefined behaviour. -3.7 gives -3, and 1e10 gives 2147483647.
        value = d >= 2147483647.0 ? std::numeric_limits<int32_t>::max()
                : d <= -2147483648.0 ? std::numeric_limits<int32_t>::min() : static_cast<int32_t>(d);
        return true;
    }
    OFString first;
    if (element.getOFString(first, 0).bad())
        return false;
    value = QVAtoi(std::string_view(first.c_str(), first.length()));
    return true;
}

// Calls ElementInt for integer VRs only, and ElementInt calls back for FL, FD and DS only, so the
// two cannot recurse endlessly. Keep those sets apart when adding a VR.
bool ElementFloat(DcmElement& element, double& value)
{
    if (element.getVM() == 0)
        return false;
    const DcmEVR vr = element.getVR();
    if (vr == EVR_FD || vr == EVR_OD) {
        Float64 f = 0;
        if (element.getFloat64(f).good()) {
            value = f;
            return true;
        }
        return false;
    }
    if (vr == EVR_FL || vr == EVR_OF) {
        Float32 f = 0;
        if (element.getFloat32(f).good()) {
            value = f;
            return true;
        }
        return false;
    }
    // Integer VRs share ElementInt's getters, and with them its limit at the int32_t maximum.
    if (isIntegerVR(vr)) {
        int32_t i = 0;
        if (!ElementInt(element, i))
            return false;
        value = i;
        return true;
    }
    OFString first;
    if (element.getOFString(first, 0).bad())
        return false;
    bool rangeError = false;
    size_t consumed = 0;
    const double d = qvnum::strtodC(first.c_str(), rangeError, &consumed);
    // No characters consumed means the text does not begin with a number; this keeps such a text
    // from being reported as 0.
    if (consumed == 0)
        return false;
    value = d;
    return true;
}

// The result does not count the terminator. A null buffer or a length below 1 writes nothing, not
// even the terminator.
int16_t CopyText(const std::string& text, char* buffer, int32_t maxLength)
{
    if (buffer == nullptr || maxLength <= 0)
        return 0;
    size_t limit = std::min<size_t>(text.size(), size_t(maxLength) - 1);
    // The length is returned as int16_t, so a longer text is cut at 32767 bytes however large the
    // buffer is.
    limit = std::min<size_t>(limit, 32767);
    // Do not cut a UTF-8 sequence: back up to the start of a character.
    if (limit < text.size()) {
        // Continuation bytes have the form 10xxxxxx. For "aé" (61 C3 A9) and maxLength 3 the limit
        // starts at 2, where A9 is a continuation byte; it drops to 1, and only "a" is copied.
        while (limit > 0 && (static_cast<unsigned char>(text[limit]) & 0xC0) == 0x80)
            --limit;
    }
    std::memcpy(buffer, text.data(), limit);
    buffer[limit] = '\0';
    return static_cast<int16_t>(limit);
}

std::string DatasetText(DcmItem& dataset, const DcmTagKey& key)
{
    std::string text;
    if (DcmElement* element = FindTopLevelElement(dataset, key))
        ElementText(*element, text);
    return text;
}

namespace {

// Reads one 16-bit descriptor value by the getter that fits the VR, then applies the sign the
// caller asks for. The bits 0xFC00 give 64512 unsigned and -1024 signed, whether the element is US
// or SS.
bool descriptorValue(DcmElement& element, unsigned long position, bool asSigned, int32_t& value)
{
    if (element.ident() == EVR_SS) {
        Sint16 v = 0;
        if (element.getSint16(v, position).bad())
            return false;
        value = asSigned ? int32_t(v) : int32_t(static_cast<uint16_t>(v));
        return true;
    }
    Uint16 v = 0;
    if (element.getUint16(v, position).bad())
        return false;
    value = asSigned ? int32_t(static_cast<int16_t>(v)) : int32_t(v);
    return true;
}

} // namespace

bool ReadLutDescriptor(DcmItem& item, bool signedInput, LutDescriptor& descriptor)
{
    DcmElement* element = nullptr;
    if (item.findAndGetElement(DCM_LUTDescriptor, element).bad() || element == nullptr || element->getVM() < 3)
        return false;
    int32_t entries = 0, first = 0, bits = 0;
    // The count and the bits are unsigned whatever the VR; the first value
    // is signed where the VR or the input says so.
    if (!descriptorValue(*element, 0, false, entries) ||
        !descriptorValue(*element, 1, signedInput || element->ident() == EVR_SS, first) ||
        !descriptorValue(*element, 2, false, bits) || bits < 1 || bits > 16)
        return false;
    // A 16-bit field cannot hold 65536, so a full table is written as 0.
    descriptor.Entries = entries == 0 ? 65536 : size_t(entries);
    descriptor.First = first;
    descriptor.Bits = bits;
    return true;
}

std::vector<uint16_t> ReadLutData(DcmItem& item, const LutDescriptor& descriptor)
{
    std::vector<uint16_t> table;
    DcmElement* data = nullptr;
    if (item.findAndGetElement(DCM_LUTData, data).bad() || data == nullptr)
        return table;
    const size_t count = descriptor.Entries;
    // The byte length tells the layouts apart: 256 entries of 8 bits in 256 bytes are one byte
    // each, while 512 bytes mean one word each and take the other branch.
    if (data->getLength() == count && descriptor.Bits <= 8) {
        Uint8* bytes = nullptr;
        if (data->getUint8Array(bytes).good() && bytes != nullptr)
            table.assign(bytes, bytes + count);
    } else {
        Uint16* words = nullptr;
        // The length is in bytes, so half of it is the number of words available; the check keeps
        // the copy inside the element's array. Words beyond the count are ignored.
        if (data->getUint16Array(words).good() && words != nullptr && data->getLength() / 2 >= count)
            table.assign(words, words + count);
    }
    return table;
}
