// The structural check of explicit VR little endian streams.

#include "QVDicomStreamCheck.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Runs the structural check over explicit VR little endian byte strings put together by hand.
// Small builders write tags, value representations and lengths, the shared constants combine them
// into a name element, an item and a sequence, and check returns the verdict without its problem
// text. The tests then cut, misplace or replace parts and expect Complete, Truncated, Malformed or
// Unknown.
std::string le16(uint16_t v)
{
    return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
}

std::string le32(uint32_t v)
{
    return le16(static_cast<uint16_t>(v & 0xFFFF)) + le16(static_cast<uint16_t>(v >> 16));
}

// Eight header bytes with a 16-bit length, then the value: kName takes 8 + 8 = 16 bytes. A value
// above 65535 bytes would get a wrong length.
std::string shortElement(uint16_t g, uint16_t e, const char* vr, const std::string& value)
{
    return le16(g) + le16(e) + vr + le16(static_cast<uint16_t>(value.size())) + value;
}

// Twelve bytes: two reserved zero bytes stand before the 32-bit length. The length 0xFFFFFFFF
// means undefined, so a delimiter has to close the value.
std::string longHeader(uint16_t g, uint16_t e, const char* vr, uint32_t length)
{
    return le16(g) + le16(e) + vr + std::string(2, '\0') + le32(length);
}

std::string delimiter(uint16_t e, uint32_t length = 0)
{
    return le16(0xFFFE) + le16(e) + le32(length);
}

QVStreamCheck check(const std::string& data)
{
    std::string problem;
    return QVCheckExplicitLittleEndian(data, problem);
}

const std::string kName = shortElement(0x0010, 0x0010, "PN", "Doe^John");
const std::string kItem = delimiter(0xE000, 0xFFFFFFFF) + shortElement(0x0008, 0x1150, "UI", "1.2") + delimiter(0xE00D);
// Must stay below kItem, as constants of one source file are initialised from top to bottom.
const std::string kSequence = longHeader(0x0008, 0x1115, "SQ", 0xFFFFFFFF) + kItem + kItem + delimiter(0xE0DD);

TEST(StreamCheck, CompleteStreamsPass)
{
    EXPECT_EQ(check(kName), QVStreamCheck::Complete);
    EXPECT_EQ(check(kName + kSequence), QVStreamCheck::Complete);
    // Sequences and items of explicit length.
    const std::string item = shortElement(0x0008, 0x1150, "UI", "1.2");
    const std::string definedItem = delimiter(0xE000, static_cast<uint32_t>(item.size())) + item;
    EXPECT_EQ(check(longHeader(0x0008, 0x1115, "SQ", static_cast<uint32_t>(definedItem.size())) + definedItem + kName),
              QVStreamCheck::Complete);
    // Encapsulated pixel data: fragments of raw bytes up to a sequence delimiter.
    const std::string pixels = longHeader(0x7FE0, 0x0010, "OB", 0xFFFFFFFF) + delimiter(0xE000, 0) +
                               delimiter(0xE000, 4) + "\xFF\xFE\xE0\xDD" + delimiter(0xE0DD);
    EXPECT_EQ(check(kName + pixels), QVStreamCheck::Complete);
}

TEST(StreamCheck, EveryCutIsFound)
{
    const std::string full = kName + kSequence;
    // Starts one byte past kName, because a cut exactly at 16 leaves a complete stream; the cuts
    // run from 17 to 89 of 90 bytes.
    for (size_t cut = kName.size() + 1; cut < full.size(); ++cut)
        EXPECT_EQ(check(full.substr(0, cut)), QVStreamCheck::Truncated) << "cut at " << cut;
    for (size_t cut = 1; cut < kName.size(); ++cut)
        EXPECT_EQ(check(kName.substr(0, cut)), QVStreamCheck::Truncated) << "cut at " << cut;
}

TEST(StreamCheck, MismatchedDelimitersAreMalformed)
{
    EXPECT_EQ(check(kName + delimiter(0xE0DD)), QVStreamCheck::Malformed);
    EXPECT_EQ(check(kName + delimiter(0xE00D)), QVStreamCheck::Malformed);
    EXPECT_EQ(check(kItem), QVStreamCheck::Malformed);
    EXPECT_EQ(check(longHeader(0x0008, 0x1115, "SQ", 0xFFFFFFFF) + delimiter(0xE00D)), QVStreamCheck::Malformed);
}

TEST(StreamCheck, WhatItDoesNotFollowIsLeftToTheReader)
{
    EXPECT_EQ(check(longHeader(0x0009, 0x1010, "UN", 0xFFFFFFFF) + delimiter(0xE0DD)), QVStreamCheck::Unknown);
    EXPECT_EQ(check(shortElement(0x0010, 0x0010, "xx", "ab")), QVStreamCheck::Unknown);
}

} // namespace
