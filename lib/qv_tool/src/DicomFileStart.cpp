/*
 * Judges from a few leading bytes whether a DICOM dataset may begin there. The magic letters at
 * either of two offsets settle it; otherwise the first eight bytes are weighed as an element
 * header, once in each byte order. Each test first compares the given length with what it needs,
 * so nothing past it is read.
 */
#include "DicomFileStart.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

namespace {

constexpr size_t PreambleSize = 128;
constexpr std::string_view Magic = "DICM";
constexpr uint16_t LowestGroup = 0x0002;
constexpr uint16_t PixelDataGroup = 0x7FE0;
// An element header: group, element, then a VR or a 32-bit length.
constexpr size_t ElementHeaderSize = 8;
constexpr uint32_t UndefinedLength = 0xFFFFFFFF;

// The value representations of the standard, as their two letters stand in
// an explicit-VR element.
constexpr std::array<std::string_view, 34> KnownVrs = {
    "AE", "AS", "AT", "CS", "DA", "DS", "DT", "FD", "FL", "IS", "LO", "LT", "OB", "OD", "OF", "OL", "OV",
    "OW", "PN", "SH", "SL", "SQ", "SS", "ST", "SV", "TM", "UC", "UI", "UL", "UN", "UR", "US", "UT", "UV"};

bool PlausibleGroup(uint16_t group)
{
    return group >= LowestGroup && group <= PixelDataGroup && group != 0x0003 && group != 0x0005 && group != 0x0007;
}

bool PlausibleFirstElement(const uint8_t* bytes, uint64_t fileSize, bool bigEndian)
{
    const auto word = [&](size_t at) {
        return bigEndian ? static_cast<uint16_t>(bytes[at] << 8 | bytes[at + 1])
                         : static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
    };
    // In a file of zeros the group is 0 in both byte orders, below LowestGroup, so it is refused
    // here.
    if (!PlausibleGroup(word(0)))
        return false;
    const std::string_view vr(reinterpret_cast<const char*>(bytes + 4), 2);
    if (std::find(KnownVrs.begin(), KnownVrs.end(), vr) != KnownVrs.end())
        return true;
    // Implicit VR is little endian only.
    if (bigEndian)
        return false;
    const uint32_t length =
        uint32_t{bytes[4]} | uint32_t{bytes[5]} << 8 | uint32_t{bytes[6]} << 16 | uint32_t{bytes[7]} << 24;
    // The sum is made in 64 bits because in 32 it could wrap: 0xFFFFFFF8 plus 8 would become 0 and
    // fit a file of any size.
    return length == UndefinedLength || uint64_t{length} + ElementHeaderSize <= fileSize;
}

} // namespace

bool StartsLikeDicom(const uint8_t* bytes, size_t length, uint64_t fileSize)
{
    if (bytes == nullptr)
        return false;
    const auto magicAt = [&](size_t at) {
        return length >= at + Magic.size() && std::memcmp(bytes + at, Magic.data(), Magic.size()) == 0;
    };
    if (magicAt(PreambleSize) || magicAt(0))
        return true;
    if (length < ElementHeaderSize)
        return false;
    return PlausibleFirstElement(bytes, fileSize, false) || PlausibleFirstElement(bytes, fileSize, true);
}
