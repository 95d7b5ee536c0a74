/*
 * Walks a DICOM dataset with an explicit stack instead of recursion and holds each declared length
 * against the end of what contains it. encodingOf settles byte order and VR form from the first
 * tag; then one loop reads a header at pos and skips a value, opens a container or closes one.
 * Values are passed over unread, except private creator texts, which later give implicit VR
 * elements their VR. The walk stops at the first problem, or returns an empty string when pos
 * reaches the end with only the dataset open.
 */
#include "QVIODDatasetBounds.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dctag.h>
#include <dcmtk/dcmdata/dcvr.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <map>
#include <vector>

namespace qviod {

namespace {

constexpr uint32_t UndefinedLength = 0xFFFFFFFFu;

// The defaults, explicit VR little endian, are also what encodingOf answers for data too short to
// judge.
struct Encoding {
    bool explicitVR = true;
    bool bigEndian = false;
};

// What is open while walking: the dataset itself, a sequence, an item or the
// fragments of encapsulated pixel data. `end` is where it must be over: its
// own end for a defined length, else the end of what holds it.
struct Open {
    // The kind decides what may come next: elements in a Dataset or Item, only items and a
    // delimiter in a Sequence or Fragments.
    enum Kind { Dataset, Sequence, Item, Fragments } kind;
    bool undefinedLength;
    size_t end;
    Encoding encoding;
    // Private creators of this dataset or item, by (group << 8 | block):
    // implicit VR private elements take their VR from the creator's dictionary.
    std::map<uint32_t, std::string> creators;
};

// The caller must know that both bytes exist, as nothing here checks the range. The casts to
// uint8_t keep bytes from 0x80 up from being sign-extended; 34 12 reads as 0x1234 in little
// endian.
uint16_t u16(std::string_view d, size_t p, bool bigEndian)
{
    const auto a = static_cast<uint8_t>(d[p]);
    const auto b = static_cast<uint8_t>(d[p + 1]);
    return bigEndian ? uint16_t((a << 8) | b) : uint16_t(a | (b << 8));
}

uint32_t u32(std::string_view d, size_t p, bool bigEndian)
{
    const uint32_t first = u16(d, p, bigEndian);
    const uint32_t second = u16(d, p + 2, bigEndian);
    return bigEndian ? (first << 16) | second : first | (second << 16);
}

std::string tagText(uint16_t group, uint16_t element)
{
    char text[16];
    std::snprintf(text, sizeof text, "(%04X,%04X)", group, element);
    return text;
}

std::string problemAt(const std::string& what, uint16_t group, uint16_t element, size_t pos)
{
    return what + " " + tagText(group, element) + " at byte " + std::to_string(pos);
}

bool isStandardVR(std::string_view d, size_t p)
{
    const char name[3] = {d[p], d[p + 1], '\0'};
    // The casts are needed because isupper is undefined for negative char values.
    if (!std::isupper(static_cast<unsigned char>(name[0])) || !std::isupper(static_cast<unsigned char>(name[1])))
        return false;
    return DcmVR(name).isStandard();
}

bool knownTag(uint16_t group, uint16_t element)
{
    return DcmTag(group, element).error().good();
}

// The encoding DCMTK reads a dataset of unknown transfer syntax in, decided by
// its first tag (known in little or big endian byte order) and whether a VR
// follows it.
Encoding encodingOf(std::string_view d)
{
    Encoding encoding;
    // Six bytes are the least that hold a tag and the VR that may follow it.
    if (d.size() < 6)
        return encoding;
    const uint16_t group = u16(d, 0, false);
    const uint16_t element = u16(d, 2, false);
    const bool little = knownTag(group, element);
    const bool big = knownTag(uint16_t((group >> 8) | (group << 8)), uint16_t((element >> 8) | (element << 8)));
    encoding.explicitVR = isStandardVR(d, 4);
    // If just one byte order gives a known tag, that order wins; if neither does, little endian
    // stays. If both do, the order with the small group number is taken: bytes 00 08 read as group
    // 0x0800 in little endian but 0x0008 swapped, so big endian is chosen.
    if (little != big)
        encoding.bigEndian = big;
    else if (little)
        encoding.bigEndian = group > 0xFF && uint16_t((group >> 8) | (group << 8)) <= 0xFF;
    return encoding;
}

// Strips the padding around a creator's name, which would otherwise make the dictionary lookup by
// that name miss.
std::string creatorText(std::string_view value)
{
    while (!value.empty() && (value.back() == ' ' || value.back() == '\0'))
        value.remove_suffix(1);
    while (!value.empty() && value.front() == ' ')
        value.remove_prefix(1);
    return std::string(value);
}

// The VR an implicit VR element has for DCMTK: the data dictionary's, for a
// private element the one of its creator.
DcmEVR dictionaryVR(const Open& holder, uint16_t group, uint16_t element)
{
    DcmTag tag(group, element);
    // The high byte of a private element number names its block. For (0029,1001) the key is
    // 0x2910, the one under which the creator element (0029,0010) was stored. Only creators
    // already met in the same dataset or item count, so a creator has to come before its elements.
    if ((group & 1) != 0 && element >= 0x1000) {
        const auto creator = holder.creators.find((uint32_t(group) << 8) | (element >> 8));
        if (creator != holder.creators.end()) {
            tag.setPrivateCreator(creator->second.c_str());
            tag.lookupVRinDictionary();
        }
    }
    return tag.getEVR();
}

bool unknownVR(DcmEVR vr)
{
    return vr == EVR_UN || vr == EVR_UNKNOWN || vr == EVR_UNKNOWN2B;
}

} // namespace

std::string datasetBoundsProblem(std::string_view d)
{
    const size_t size = d.size();
    std::vector<Open> open;
    // The dataset entry stays at the bottom of the stack: the popping loop spares the last entry,
    // and the delimiters close only items, sequences and fragments.
    open.push_back({Open::Dataset, false, size, encodingOf(d), {}});
    size_t pos = 0;
    // At each turn pos is at most the end of the innermost container, and no container ends after
    // the one holding it. The unsigned subtractions below rely on this; a length must be checked
    // against the room left before pos moves over it.
    for (;;) {
        // Containers of defined length have no delimiter and close when pos reaches their end.
        // Several may end at the same byte, and an empty one closes at once, hence the loop.
        while (open.size() > 1 && !open.back().undefinedLength && pos == open.back().end)
            open.pop_back();
        // A push may move the vector's entries and leave this reference dangling, so each push
        // below is followed by the next turn of the loop without another use of holder.
        Open& holder = open.back();
        if (open.size() == 1 && pos == size)
            return {};
        // The defined lengths ending here are already popped, so what is still open is waiting for
        // a delimiter that can no longer come.
        if (pos == holder.end)
            return "sequence or item without its delimiter at byte " + std::to_string(pos);
        const Encoding encoding = holder.encoding;
        const bool be = encoding.bigEndian;
        if (holder.end - pos < 8)
            return "incomplete element header at byte " + std::to_string(pos);

        const uint16_t group = u16(d, pos, be);
        const uint16_t element = u16(d, pos + 2, be);
        const size_t start = pos;
        // Item and delimiter tags carry no VR even in explicit VR data: a 32-bit length follows
        // the tag directly. They must therefore be handled before a VR is looked for.
        if (group == 0xFFFE) {
            const uint32_t length = u32(d, pos + 4, be);
            pos += 8;
            const size_t room = holder.end - pos;
            if (element == 0xE000) {
                // A fragment is raw bytes, so it is skipped whole and not opened as an item with
                // elements in it.
                if (holder.kind == Open::Fragments) {
                    if (length == UndefinedLength)
                        return problemAt("pixel data fragment of undefined length", group, element, start);
                    if (length > room)
                        return problemAt("pixel data fragment past the end", group, element, start);
                    pos += length;
                } else if (holder.kind != Open::Sequence) {
                    return problemAt("item outside a sequence", group, element, start);
                } else if (length == UndefinedLength) {
                    // With no end of its own, the item takes its holder's end as the limit for
                    // everything inside. Items start with no creators, so private blocks of the
                    // outer dataset do not carry over.
                    open.push_back({Open::Item, true, holder.end, encoding, {}});
                } else if (length > room) {
                    return problemAt("item past the end", group, element, start);
                } else {
                    open.push_back({Open::Item, false, pos + length, encoding, {}});
                }
            } else if (element == 0xE00D) {
                // A delimiter closes only an item of undefined length; one of defined length ends
                // by position at the top of the loop.
                if (holder.kind != Open::Item || !holder.undefinedLength)
                    return problemAt("item delimiter without an open item", group, element, start);
                open.pop_back();
            } else if (element == 0xE0DD) {
                if ((holder.kind != Open::Sequence && holder.kind != Open::Fragments) || !holder.undefinedLength)
                    return problemAt("sequence delimiter without an open sequence", group, element, start);
                open.pop_back();
            } else {
                return problemAt("unknown delimiter", group, element, start);
            }
            continue;
        }
        if (holder.kind == Open::Sequence || holder.kind == Open::Fragments)
            return problemAt("element where an item belongs", group, element, start);

        uint32_t length = 0;
        DcmEVR vr = EVR_UNKNOWN;
        if (encoding.explicitVR) {
            if (!isStandardVR(d, pos + 4))
                return problemAt("unknown VR of element", group, element, start);
            const DcmVR named(std::string(d.substr(pos + 4, 2)).c_str());
            vr = named.getEVR();
            // VRs with the extended form have two bytes after the VR and then a 32-bit length, 12
            // header bytes in all. The others have a 16-bit length in 8 bytes, so they can never
            // declare the undefined length: 0xFFFF there means 65535 bytes.
            if (named.usesExtendedLengthEncoding()) {
                if (holder.end - pos < 12)
                    return "incomplete element header at byte " + std::to_string(pos);
                length = u32(d, pos + 8, be);
                pos += 12;
            } else {
                length = u16(d, pos + 6, be);
                pos += 8;
            }
        } else {
            vr = dictionaryVR(holder, group, element);
            length = u32(d, pos + 4, be);
            pos += 8;
        }
        const size_t room = holder.end - pos;
        const size_t end = holder.end;

        // This must come before the comparison with room, which would report the marker as a huge
        // value past the end.
        if (length == UndefinedLength) {
            if (vr == EVR_SQ) {
                open.push_back({Open::Sequence, true, end, encoding, {}});
            } else if (unknownVR(vr)) {
                // An undefined-length element of unknown VR holds a sequence
                // in implicit VR little endian.
                open.push_back({Open::Sequence, true, end, Encoding{false, false}, {}});
            } else if (group == 0x7FE0 && element == 0x0010 && (vr == EVR_OB || vr == EVR_OW || vr == EVR_ox)) {
                open.push_back({Open::Fragments, true, end, encoding, {}});
            } else {
                return problemAt("undefined length of element", group, element, start);
            }
            continue;
        }
        // Equality is allowed: a value of 40 bytes with 40 there ends exactly with its container,
        // while 41 is refused.
        if (length > room)
            return problemAt("element value past the end: " + std::to_string(length) + " bytes declared, " +
                                 std::to_string(room) + " there, in",
                             group, element, start);
        // A sequence of defined length is opened, not skipped, so that the lengths nested in it
        // are checked too.
        if (vr == EVR_SQ) {
            open.push_back({Open::Sequence, false, pos + length, encoding, {}});
            continue;
        }
        // A private creator names the dictionary of its block's elements.
        if ((group & 1) != 0 && element >= 0x0010 && element <= 0x00FF)
            holder.creators[(uint32_t(group) << 8) | element] = creatorText(d.substr(pos, length));
        pos += length;
    }
}

} // namespace qviod
