// Reading an object handle: texts, numbers, paths into sequences, prefix
// blocks, bytes that change between calls, the pixel data offset, binary
// values, the header record and the end of a handle.

#include "ImagingTestSupport.h"

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcuid.h>
#include <dcmtk/dcmdata/dctk.h>

#include <gtest/gtest.h>

#include <cstring>

using namespace imaging_test;

namespace {

// The handle value -1, which the library must answer like a null handle and not look up as memory.
const HGLOBAL kMinusOne = reinterpret_cast<HGLOBAL>(intptr_t(-1));

// The capacity counts the terminating zero, so a value of 120 or more characters is cut with the
// default. A negative status gives "<absent>", which keeps a missing element apart from an empty
// one.
std::string text(HGLOBAL hdo, uint16_t group, uint16_t element, int32_t capacity = 120)
{
    std::vector<char> buffer(size_t(capacity), '\0');
    if (P_GetDOString(hdo, group, element, buffer.data(), capacity) < 0)
        return "<absent>";
    return buffer.data();
}

// An enhanced-style object with the frame laterality of the shared
// functional groups, two levels deep.
std::vector<uint8_t> nestedObject()
{
    // The dataset owns the items created below; the pointers to them are only for filling and are
    // not freed here.
    DcmFileFormat file = MakeGreyImage(4, 4, [](int, int) { return 1; });
    DcmDataset& ds = *file.getDataset();
    DcmItem* shared = nullptr;
    // Item 0 is created together with its sequence. The value set below is reached by the path
    // 5200,9229,0/0020,9071,0/0020,9072,-1.
    ds.findOrCreateSequenceItem(DCM_SharedFunctionalGroupsSequence, shared, 0);
    DcmItem* anatomy = nullptr;
    shared->findOrCreateSequenceItem(DCM_FrameAnatomySequence, anatomy, 0);
    anatomy->putAndInsertString(DCM_FrameLaterality, "L");
    DcmItem* regions = nullptr;
    // A second sequence with binary values, a 64-bit float and a 16-bit integer, so that numbers
    // inside sequences can be read both as text and as numbers.
    ds.findOrCreateSequenceItem(DCM_SequenceOfUltrasoundRegions, regions, 0);
    regions->putAndInsertFloat64(DCM_PhysicalDeltaX, 0.25);
    regions->putAndInsertUint16(DCM_PhysicalUnitsXDirection, 3);
    return FileBytes(file);
}

} // namespace

TEST(ObjectText, ReadsTopLevelValuesAsText)
{
    Hdo hdo = Hdo::FromFile("CT_small.dcm");
    EXPECT_EQ("CompressedSamples^CT1", text(hdo.get(), 0x0010, 0x0010));
    EXPECT_EQ("CT", text(hdo.get(), 0x0008, 0x0060));
    // An element with several values comes back whole, with the backslashes between them, and not
    // as its first value.
    EXPECT_EQ("ORIGINAL\\PRIMARY\\AXIAL", text(hdo.get(), 0x0008, 0x0008));
    EXPECT_EQ("128", text(hdo.get(), 0x0028, 0x0010));                     // a binary US as text
    EXPECT_EQ("1.2.840.10008.1.2.1", text(hdo.get(), 0x0002, 0x0010));     // meta information
    EXPECT_EQ(UID_CTImageStorage, text(hdo.get(), 0x0008, 0x0016, 260));
}

TEST(ObjectText, ReturnsTheLengthAndCutsToTheBuffer)
{
    Hdo hdo = Hdo::FromFile("CT_small.dcm");
    char buffer[8];
    // Filled with a visible character, so that a terminator the call forgets to write is not
    // hidden by zeros already there.
    std::memset(buffer, 'x', sizeof(buffer));
    // The name has 21 characters, the buffer 8. Seven are copied and the terminator takes the last
    // place; the result is the copied length 7, not the full 21.
    EXPECT_EQ(7, P_GetDOString(hdo.get(), 0x0010, 0x0010, buffer, sizeof(buffer)));
    EXPECT_STREQ("Compres", buffer);
    char empty[16] = "untouched";
    // Present without value is a success of length 0 that empties the buffer. A missing element,
    // in contrast, is negative and leaves the buffer as it was.
    EXPECT_EQ(0, P_GetDOString(hdo.get(), 0x0010, 0x0030, empty, sizeof(empty)));   // present without value
    EXPECT_STREQ("", empty);
}

TEST(ObjectText, MissingElementLeavesTheBufferUntouched)
{
    Hdo hdo = Hdo::FromFile("CT_small.dcm");
    char buffer[32] = "untouched";
    // Three ways to be missing follow: an absent top-level element, item 5 of a sequence that has
    // only two items, and a path whose first sequence does not exist.
    EXPECT_LT(P_GetDOString(hdo.get(), 0x0018, 0x1400, buffer, sizeof(buffer)), 0);
    EXPECT_STREQ("untouched", buffer);
    EXPECT_LT(P_GetDOStringSq(hdo.get(), "0010,1002,5/0010,0020,-1", buffer, sizeof(buffer)), 0);
    EXPECT_STREQ("untouched", buffer);
    EXPECT_LT(P_GetDOStringSq(hdo.get(), "5200,9229,0/0020,9071,0/0020,9072,-1", buffer, sizeof(buffer)), 0);
    EXPECT_STREQ("untouched", buffer);
}

TEST(ObjectText, MarkerHandlesAnswerNegatively)
{
    char buffer[16] = "untouched";
    // Text and number are preset to values that no call here would give, so the checks after the
    // loop prove that neither was written.
    int32_t value = 7;
    for (HGLOBAL marker : {HGLOBAL(nullptr), kMinusOne}) {
        EXPECT_EQ(ZV_ERR_NO_OBJECT, P_GetDOString(marker, 0x0010, 0x0010, buffer, sizeof(buffer)));
        EXPECT_EQ(ZV_ERR_NO_OBJECT, P_GetDOInt(marker, 0x0028, 0x0010, &value));
        EXPECT_LT(P_GetDOOffsetEx(marker, nullptr), 0);
        EXPECT_LT(P_GetDoBinary(marker, 0x6000, 0x3000), 0);
        tagData header;
        EXPECT_EQ(ZV_ERR_NO_OBJECT, P_GetDOHeaderInfoEx(marker, &header, 0));
        // The record stays empty: the "UNKNOWN" of an object without identity must not appear when
        // there is no object at all.
        EXPECT_STREQ("", header.FamilyName);
    }
    EXPECT_STREQ("untouched", buffer);
    EXPECT_EQ(7, value);
}

// A path is a row of steps "group,element,item" joined by slashes, with group and element in
// hexadecimal. The last step names the wanted element and has -1 in place of an item number.
struct PathCase {
    const char* Path;
    const char* Expected;
};

class TagPathTest : public ::testing::TestWithParam<PathCase> {};

TEST_P(TagPathTest, ReturnsTheNestedValue)
{
    Hdo hdo(nestedObject());
    Hdo ct = Hdo::FromFile("CT_small.dcm");
    char buffer[60] = "";
    // The paths that begin with 0010,1002 lead into the CT file's own sequence; the others belong
    // to the object built above.
    const HGLOBAL target = std::string(GetParam().Path).rfind("0010,1002", 0) == 0 ? ct.get() : hdo.get();
    ASSERT_GE(P_GetDOStringSq(target, GetParam().Path, buffer, sizeof(buffer)), 0);
    EXPECT_STREQ(GetParam().Expected, buffer);
}

// Items count from 0: the two paths into 0010,1002 differ only in the item number and give
// different IDs. The last case turns a binary float into text.
INSTANTIATE_TEST_SUITE_P(Paths, TagPathTest,
                         ::testing::Values(PathCase{"5200,9229,0/0020,9071,0/0020,9072,-1", "L"},
                                           PathCase{"0010,1002,1/0010,0020,-1", "1234ABCD"},
                                           PathCase{"0010,1002,0/0010,0020,-1", "ABCD1234"},
                                           PathCase{"0018,6011,0/0018,602C,-1", "0.25"}));

TEST(TagPath, NumbersInsideSequences)
{
    Hdo hdo(nestedObject());
    double delta = 0.0;
    int32_t units = 0;
    // Lower-case hexadecimal digits are accepted in a path as well as upper-case ones.
    EXPECT_EQ(1, P_GetDOFloatSq(hdo.get(), "0018,6011,0/0018,602c,-1", &delta));
    EXPECT_DOUBLE_EQ(0.25, delta);
    EXPECT_EQ(1, P_GetDOIntSq(hdo.get(), "0018,6011,0/0018,6024,-1", &units));
    EXPECT_EQ(3, units);
    double untouched = 9.0;
    // The sequence and its item exist and only the element is missing. The caller's number must
    // survive that too.
    EXPECT_LT(P_GetDOFloatSq(hdo.get(), "0018,6011,0/0018,602e,-1", &untouched), 0);
    EXPECT_EQ(9.0, untouched);
}

TEST(TagPath, MalformedPathsAreRefused)
{
    Hdo hdo(nestedObject());
    char buffer[8] = "keep";
    // In order: empty, no item number, a last step that names an item instead of -1, a digit that
    // is not hexadecimal, the same wrong ending on a single element, -1 before the last step, and
    // an empty step.
    for (const char* path : {"", "5200,9229", "5200,9229,0", "52g0,9229,0/0020,9072,-1", "0020,9072,0",
                             "5200,9229,-1/0020,9072,-1", "5200,9229,0//0020,9072,-1"}) {
        // A malformed path is an argument error, not an absent element, so a caller can tell a
        // wrong path from a missing value.
        EXPECT_EQ(ZV_ERR_ARGUMENT, P_GetDOStringSq(hdo.get(), path, buffer, sizeof(buffer))) << path;
    }
    EXPECT_EQ(ZV_ERR_ARGUMENT, P_GetDOStringSq(hdo.get(), nullptr, buffer, sizeof(buffer)));
    EXPECT_STREQ("keep", buffer);
}

TEST(PrefixBlock, AFiveThousandByteBlockYieldsTheSopClass)
{
    std::vector<uint8_t> bytes = ReadFileBytes(kTestFiles + "CT_small.dcm");
    // The pixel data of this image alone take 32768 bytes, so the cut leaves a header with at most
    // a small part of its pixels.
    bytes.resize(5120);
    Hdo hdo(bytes);
    EXPECT_EQ(UID_CTImageStorage, text(hdo.get(), 0x0008, 0x0016, 260));
    EXPECT_EQ("CompressedSamples^CT1", text(hdo.get(), 0x0010, 0x0010));
    // The block ends long before the pixel data.
    EXPECT_LT(P_GetDOOffsetEx(hdo.get(), nullptr), 0);
}

TEST(ChangedBytes, TheLibraryParsesAgainWhenTheBytesChange)
{
    Hdo hdo = Hdo::FromFile("CT_small.dcm");
    // This first read matters: it makes the library parse the object, so that there is an old
    // state which the edit can make stale.
    ASSERT_EQ("1CT1", text(hdo.get(), 0x0010, 0x0020));
    hdo.Edit([](uint8_t* data, size_t size) {
        const std::string from = "1CT1";
        // Adding on the left keeps the comparison right for blocks shorter than the text, where
        // size minus length would wrap around.
        for (size_t i = 0; i + from.size() <= size; ++i) {
            if (std::memcmp(data + i, from.data(), from.size()) == 0) {
                // Four bytes replace four, so handle and size stay the same and only the content
                // can show that the object has changed.
                std::memcpy(data + i, "9XY9", 4);
                return;
            }
        }
    });
    EXPECT_EQ("9XY9", text(hdo.get(), 0x0010, 0x0020));
}

TEST(ChangedBytes, AFreedHandleWhoseAddressComesBackIsNotConfused)
{
    // The library keys its state by handle; a different object at the same
    // address must not be answered from the old parse.
    Hdo first = Hdo::FromFile("CT_small.dcm");
    // Makes the library parse the CT object under this handle before its content is exchanged.
    ASSERT_EQ("CT", text(first.get(), 0x0008, 0x0060));
    HGLOBAL handle = first.get();
    Hdo second = Hdo::FromFile("MR_small.dcm");
    // Copy the MR bytes into the CT block (same handle, new content and size).
    const std::vector<uint8_t> mr = second.Bytes();
    // The block needs its new size first, as the copy below writes all of the MR bytes without
    // looking at the size it is given.
    ASSERT_NE(nullptr, GlobalReAlloc(handle, mr.size(), GMEM_MOVEABLE));
    first.Edit([&](uint8_t* data, size_t) { std::memcpy(data, mr.data(), mr.size()); });
    EXPECT_EQ("MR", text(handle, 0x0008, 0x0060));
}

TEST(PixelOffset, PointsAtTheFirstPixelValueInTheCallersBytes)
{
    Hdo hdo = Hdo::FromFile("CT_small.dcm");
    int32_t length = 0;
    const int32_t offset = P_GetDOOffsetEx(hdo.get(), &length);
    ASSERT_GT(offset, 0);
    EXPECT_EQ(128 * 128 * 2, length);
    const std::vector<uint8_t> bytes = hdo.Bytes();
    // Offset and length must lie within the caller's own block, since callers read the samples
    // straight from there.
    ASSERT_GE(bytes.size(), size_t(offset) + size_t(length));
    // The element header right before it: (7FE0,0010) OW.
    EXPECT_EQ(0xE0, bytes[size_t(offset) - 12]);
    // The explicit VR header of an OW element is 12 bytes long: four of tag, two of VR, two
    // reserved and four of length. In little-endian order the group 7FE0 is stored as E0 7F at
    // offset - 12.
    EXPECT_EQ(0x7F, bytes[size_t(offset) - 11]);
    EXPECT_EQ(0x10, bytes[size_t(offset) - 10]);
    EXPECT_EQ('O', bytes[size_t(offset) - 8]);
    EXPECT_EQ('W', bytes[size_t(offset) - 7]);
}

TEST(PixelOffset, EncapsulatedDataStartsWithTheOffsetTableItem)
{
    Hdo hdo = Hdo::FromFile("MR_small_RLE.dcm");
    const int32_t offset = P_GetDOOffsetEx(hdo.get(), nullptr);
    ASSERT_GT(offset, 0);
    const std::vector<uint8_t> bytes = hdo.Bytes();
    // FE FF 00 E0 is the item tag (FFFE,E000) in little-endian order. For compressed data the
    // offset thus points at the first item's header, not at a frame.
    EXPECT_EQ(0xFE, bytes[size_t(offset)]);
    EXPECT_EQ(0xFF, bytes[size_t(offset) + 1]);
    EXPECT_EQ(0x00, bytes[size_t(offset) + 2]);
    EXPECT_EQ(0xE0, bytes[size_t(offset) + 3]);
}

TEST(Numbers, IntegersFromBinaryAndTextValues)
{
    Hdo hdo = Hdo::FromFile("CT_small.dcm");
    int32_t value = -1;
    EXPECT_EQ(1, P_GetDOInt(hdo.get(), 0x0028, 0x0010, &value));
    EXPECT_EQ(128, value);
    EXPECT_EQ(1, P_GetDOInt(hdo.get(), 0x0020, 0x0013, &value));   // IS
    EXPECT_EQ(1, value);
    EXPECT_EQ(1, P_GetDOInt(hdo.get(), 0x0028, 0x1052, &value));   // DS -1024
    EXPECT_EQ(-1024, value);
    // Set anew, because the reads above have overwritten it; an absent element must leave it at
    // 55.
    value = 55;
    EXPECT_LT(P_GetDOInt(hdo.get(), 0x0028, 0x0008, &value), 0);   // no Number of Frames
    EXPECT_EQ(55, value);
    double spacing = 0.0;
    EXPECT_EQ(1, P_GetDOFloat(hdo.get(), 0x0028, 0x0030, &spacing));
    EXPECT_NEAR(0.661468, spacing, 1e-9);
    int32_t items = 0;
    // The returned 1 means that the element was found. The number of items comes through the
    // pointer, here 2.
    EXPECT_EQ(1, P_GetDOSeq(hdo.get(), 0x0010, 0x1002, &items));
    EXPECT_EQ(2, items);
}

TEST(Binary, GivesTheValueAndItsLength)
{
    DcmFileFormat file = MakeGreyImage(8, 16, [](int, int) { return 0; });
    // The overlay has one bit per pixel: 8 x 16 pixels are 128 bits, hence 16 bytes.
    const uint8_t overlay[16] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,
                                 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10};
    DcmDataset& ds = *file.getDataset();
    ds.putAndInsertUint16(DcmTagKey(0x6000, 0x0010), 8);
    ds.putAndInsertUint16(DcmTagKey(0x6000, 0x0011), 16);
    ds.putAndInsertUint8Array(DcmTagKey(0x6000, 0x3000), overlay, sizeof(overlay));
    Hdo hdo(FileBytes(file));
    // The value's address comes back as a signed integer, so that one result can carry either an
    // address or a negative status. It has to be checked before it is cast to a pointer.
    const intptr_t address = P_GetDoBinary(hdo.get(), 0x6000, 0x3000);
    ASSERT_GT(address, 0);
    EXPECT_EQ(16, P_GetDoBinaryLength(hdo.get(), 0x6000, 0x3000));
    EXPECT_EQ(0, std::memcmp(reinterpret_cast<const void*>(address), overlay, sizeof(overlay)));
    // The address stays valid while the handle lives, also across other calls.
    EXPECT_EQ("8", text(hdo.get(), 0x6000, 0x0010));
    // Reads the last byte through the old address after another call on the same handle. The
    // memory belongs to the library, so it is not freed here.
    EXPECT_EQ(0x10, reinterpret_cast<const uint8_t*>(address)[15]);
    // A grey image has no palette table. Value and length report this with the same status, so
    // neither 0 nor a small number can be taken for a result.
    EXPECT_EQ(ZV_ERR_ABSENT, P_GetDoBinary(hdo.get(), 0x0028, 0x1201));
    EXPECT_EQ(ZV_ERR_ABSENT, P_GetDoBinaryLength(hdo.get(), 0x0028, 0x1201));
}

TEST(HeaderRecord, FillsTheHeaderValues)
{
    Hdo hdo = Hdo::FromFile("CT_small.dcm");
    tagData header;
    ASSERT_EQ(ZV_OK, P_GetDOHeaderInfoEx(hdo.get(), &header, 0));
    EXPECT_STREQ("CompressedSamples^CT1", header.PatientName);
    // The name is split at the caret into family and given name, while PatientName keeps the
    // stored form.
    EXPECT_STREQ("CompressedSamples", header.FamilyName);
    EXPECT_STREQ("CT1", header.GivenName);
    EXPECT_STREQ("1CT1", header.PatientID);
    EXPECT_STREQ("CT", header.Modality);
    EXPECT_STREQ("O", header.PatientSex);
    EXPECT_STREQ("1.3.6.1.4.1.5962.1.2.1.20040119072730.12322", header.StudyInstanceUID);
    EXPECT_EQ(128, header.DisplayWidth);
    EXPECT_EQ(128, header.DisplayHeight);
    EXPECT_EQ(1, header.SamplesPerPixel);
    EXPECT_EQ(16, header.BitsAllocated);
    EXPECT_EQ(16, header.BitDepth);
    // The record holds the instance number as a float, hence the float literal.
    EXPECT_EQ(1.0f, header.InstanceNumber);
    EXPECT_EQ(1, header.PlaneCode);   // axial
}

TEST(HeaderRecord, MissingIdentityIsUnknown)
{
    DcmFileFormat file = MakeGreyImage(2, 2, [](int, int) { return 0; });
    // The test image comes with a study UID, which has to be removed before the fallback can show.
    file.getDataset()->findAndDeleteElement(DCM_StudyInstanceUID);
    file.getDataset()->putAndInsertString(DCM_StudyDate, "20240229");
    Hdo hdo(FileBytes(file));
    tagData header;
    ASSERT_EQ(ZV_OK, P_GetDOHeaderInfoEx(hdo.get(), &header, 0));
    EXPECT_STREQ("UNKNOWN", header.FamilyName);
    EXPECT_STREQ("UNKNOWN", header.PatientID);
    EXPECT_STREQ("UNKNOWN", header.StudyInstanceUID);
    // The stored form YYYYMMDD is turned into day.month.year: 20240229 becomes 29.02.2024.
    EXPECT_STREQ("29.02.2024", header.StudyDate);
}

TEST(HeaderRecord, TextsFollowTheCharacterSet)
{
    DcmFileFormat file = MakeGreyImage(2, 2, [](int, int) { return 0; });
    file.getDataset()->putAndInsertString(DCM_SpecificCharacterSet, "ISO_IR 100");
    // FC and F6 are the single Latin-1 bytes for ü and ö, which ISO_IR 100 declares. The record is
    // expected to hold them converted to the encoding of the literals below, not the raw bytes.
    file.getDataset()->putAndInsertString(DCM_PatientName, "M\xFC"
                                                            "ller^J\xF6rg");
    Hdo hdo(FileBytes(file));
    tagData header;
    ASSERT_EQ(ZV_OK, P_GetDOHeaderInfoEx(hdo.get(), &header, 0));
    EXPECT_STREQ("Müller", header.FamilyName);
    EXPECT_STREQ("Jörg", header.GivenName);
}

TEST(HeaderRecord, NoDicomLeavesTheRecord)
{
    Hdo hdo(std::vector<uint8_t>(300, 'a'));
    tagData header;
    // A value set beforehand shows that the record is not cleared when the bytes turn out not to
    // be DICOM.
    std::strcpy(header.Modality, "XX");
    EXPECT_EQ(ZV_ERR_NOT_DICOM, P_GetDOHeaderInfoEx(hdo.get(), &header, 0));
    EXPECT_STREQ("XX", header.Modality);
}


// Bits Stored times Samples per Pixel of a damaged file can exceed 32 bits:
// such a depth is refused, the identity still read; up to the largest 32-bit
// value it is given as it is.
TEST(HeaderRecord, DepthBeyondThirtyTwoBitsIsRefused)
{
    struct Case {
        Uint16 bitsStored;
        Uint16 samples;
        int16_t status;
        int32_t depth;
    };
    // The limit is 2147483647. 65535 x 32768 = 2147450880 still fits, and one sample more gives
    // 2147516415, which does not. 65288 x 65535 = 4278649080 would turn negative in a signed
    // 32-bit number.
    const Case cases[] = {
        {12, 1, ZV_OK, 12},
        {65535, 32768, ZV_OK, 2147450880},
        {65535, 32769, ZV_ERR_UNSUPPORTED, 0},
        {65288, 65535, ZV_ERR_UNSUPPORTED, 0},
    };
    for (const Case& c : cases) {
        DcmFileFormat file = MakeGreyImage(2, 2, [](int, int) { return 0; });
        file.getDataset()->putAndInsertUint16(DCM_BitsStored, c.bitsStored);
        file.getDataset()->putAndInsertUint16(DCM_SamplesPerPixel, c.samples);
        Hdo hdo(FileBytes(file));
        tagData header;
        // Starts at -1, so the 0 expected for a refused depth must have been written by the call.
        header.BitDepth = -1;
        EXPECT_EQ(c.status, P_GetDOHeaderInfoEx(hdo.get(), &header, 0)) << c.bitsStored << " x " << c.samples;
        EXPECT_EQ(c.depth, header.BitDepth) << c.bitsStored << " x " << c.samples;
        EXPECT_EQ(c.samples, header.SamplesPerPixel);
        // Holds for the refused cases as well: the error status does not mean that the record is
        // empty.
        EXPECT_STREQ("2.25.2", header.StudyInstanceUID);
    }
}
TEST(Orientation, LabelsFromTheImageOrientation)
{
    Hdo hdo = Hdo::FromFile("CT_small.dcm");
    char labels[64];
    // Filled with a byte that is neither zero nor an expected letter, so each label must bring its
    // own terminator.
    std::memset(labels, 0x55, sizeof(labels));
    char textBuffer[255] = {};
    ASSERT_EQ(ZV_OK, P_GetPatOrientation(hdo.get(), labels, textBuffer));
    // The buffer holds one label every eight bytes in the order top, bottom, left, right; the
    // joined text uses the same order.
    EXPECT_STREQ("A", labels + 0);    // top
    EXPECT_STREQ("P", labels + 8);    // bottom
    EXPECT_STREQ("R", labels + 16);   // left
    EXPECT_STREQ("L", labels + 24);   // right
    EXPECT_STREQ("A\\P\\R\\L", textBuffer);
}

TEST(Orientation, PatientOrientationWins)
{
    DcmFileFormat file = MakeGreyImage(2, 2, [](int, int) { return 0; });
    // The first value is the direction along a row, so A is the right edge and its opposite P the
    // left. The second is the direction down a column, so FR is the bottom. The top takes the
    // opposite of each letter, HL.
    file.getDataset()->putAndInsertString(DCM_PatientOrientation, "A\\FR");
    Hdo hdo(FileBytes(file));
    char labels[64] = {};
    // The joined text is optional: null is accepted in its place.
    ASSERT_EQ(ZV_OK, P_GetPatOrientation(hdo.get(), labels, nullptr));
    EXPECT_STREQ("HL", labels + 0);
    EXPECT_STREQ("FR", labels + 8);
    EXPECT_STREQ("P", labels + 16);
    EXPECT_STREQ("A", labels + 24);
}

// An enhanced object keeps its orientation in the Plane Orientation Sequence
// of its functional groups, the first frame's or the shared ones.
class EnhancedOrientation : public ::testing::TestWithParam<DcmTagKey>
{
};

TEST_P(EnhancedOrientation, TheFunctionalGroupsGiveTheLetters)
{
    DcmFileFormat file = MakeGreyImage(2, 2, [](int, int) { return 0; });
    DcmItem* groups = nullptr;
    ASSERT_TRUE(file.getDataset()->findOrCreateSequenceItem(GetParam(), groups, 0).good());
    DcmItem* plane = nullptr;
    ASSERT_TRUE(groups->findOrCreateSequenceItem(DCM_PlaneOrientationSequence, plane, 0).good());
    // The row direction (0, 1, 0) points to the patient's back, so right is P and left is A. The
    // column direction (0, 0, -1) points to the feet, so bottom is F and top is H.
    ASSERT_TRUE(plane->putAndInsertString(DCM_ImageOrientationPatient, "0\\1\\0\\0\\0\\-1").good());
    Hdo hdo(FileBytes(file));
    char labels[64] = {};
    ASSERT_EQ(ZV_OK, P_GetPatOrientation(hdo.get(), labels, nullptr));
    EXPECT_STREQ("H", labels + 0);
    EXPECT_STREQ("F", labels + 8);
    EXPECT_STREQ("A", labels + 16);
    EXPECT_STREQ("P", labels + 24);
}

INSTANTIATE_TEST_SUITE_P(Groups, EnhancedOrientation,
                         ::testing::Values(DCM_PerFrameFunctionalGroupsSequence, DCM_SharedFunctionalGroupsSequence));

TEST(Scout, LocalizerImagesAreScouts)
{
    DcmFileFormat file = MakeGreyImage(2, 2, [](int, int) { return 0; });
    file.getDataset()->putAndInsertString(DCM_ImageType, "ORIGINAL\\PRIMARY\\LOCALIZER");
    Hdo scout(FileBytes(file));
    Hdo ct = Hdo::FromFile("CT_small.dcm");
    EXPECT_EQ(1, P_IsScout(scout.get()));
    EXPECT_EQ(0, P_IsScout(ct.get()));
    // There are three answers: 1, 0 and a negative status. Used as a plain truth value, an error
    // would pass for a scout.
    EXPECT_LT(P_IsScout(nullptr), 0);
}

TEST(FreeObject, IsIdempotentAndIgnoresMarkers)
{
    Hdo hdo = Hdo::FromFile("CT_small.dcm");
    ASSERT_EQ("CT", text(hdo.get(), 0x0008, 0x0060));
    // Drops what the library keeps for the handle but not the memory block, which stays with its
    // owner. A second call finds nothing left to drop and still succeeds.
    EXPECT_EQ(ZV_OK, P_FreeOffisDataset(hdo.get()));
    EXPECT_EQ(ZV_OK, P_FreeOffisDataset(hdo.get()));
    EXPECT_EQ(ZV_OK, P_FreeOffisDataset(nullptr));
    EXPECT_EQ(ZV_OK, P_FreeOffisDataset(kMinusOne));
    EXPECT_EQ(ZV_OK, P_FreeOffisDataset(reinterpret_cast<HGLOBAL>(intptr_t(-2))));
    // The handle still works afterwards: it is parsed again.
    EXPECT_EQ("CT", text(hdo.get(), 0x0008, 0x0060));
}

TEST(FileObject, CarriesTheTransferSyntaxTheDatasetWasReadIn)
{
    Hdo hdo = Hdo::FromFile("MR_small_RLE.dcm");
    DcmFileFormat* file = P_OffisDatasetFromHDO(hdo.get());
    ASSERT_NE(nullptr, file);
    // The transfer syntax has to be read from the dataset, which remembers the one it was parsed
    // in.
    EXPECT_EQ(EXS_RLELossless, file->getDataset()->getOriginalXfer());
    // The file object is for the header only; the pixel data are left out of it.
    EXPECT_FALSE(file->getDataset()->tagExists(DCM_PixelData));
    // The caller owns the returned object and gives it back through the library's own function.
    P_DeleteFileFormat(file);
    EXPECT_EQ(nullptr, P_OffisDatasetFromHDO(kMinusOne));
}

TEST(FrameOffsets, OnePairPerItemOffsetTableFirst)
{
    const std::string name = kTestFiles + "SC_rgb_rle_2frame.dcm";
    TFrameTable lengths, offsets;
    // Three pairs for two frames: the first item of compressed pixel data is the offset table.
    // Without a handle, the file name decides what is read.
    ASSERT_EQ(3, P_GetFrameOffsets(nullptr, name.c_str(), &lengths, &offsets));
    ASSERT_EQ(3u, lengths.size());
    const std::vector<uint8_t> bytes = ReadFileBytes(name);
    for (size_t i = 0; i < 3; ++i) {
        // Each offset points at the value right after an item header whose
        // length field is the pair's length.
        const uint8_t* header = bytes.data() + offsets[i] - 8;
        EXPECT_EQ(0xFE, header[0]);
        EXPECT_EQ(0xE0, header[3]);
        uint32_t length = 0;
        // The length field is little-endian and may be unaligned in the buffer, so it is copied
        // out instead of being read through a cast pointer.
        std::memcpy(&length, header + 4, 4);
        EXPECT_EQ(uint32_t(lengths[i]), length);
    }
    // An RLE frame starts with its segment count: three segments for RGB.
    EXPECT_EQ(3, bytes[size_t(offsets[1])]);
    // The same from a handle, appended to what the lists hold.
    Hdo hdo(bytes);
    // With a handle the name is left empty. The lists are not cleared, so the three new pairs take
    // the places 3 to 5.
    ASSERT_EQ(3, P_GetFrameOffsets(hdo.get(), "", &lengths, &offsets));
    EXPECT_EQ(6u, offsets.size());
    // Entry 4 is entry 1 of the second run, so file and handle give the same offset for the first
    // frame.
    EXPECT_EQ(offsets[1], offsets[4]);
}

TEST(FrameOffsets, NativeDataHasNoItemsAndMissingFilesFail)
{
    TFrameTable lengths, offsets;
    // Uncompressed pixel data are no error here: the count is 0 and the lists stay as they were.
    EXPECT_EQ(0, P_GetFrameOffsets(nullptr, (kTestFiles + "CT_small.dcm").c_str(), &lengths, &offsets));
    EXPECT_TRUE(offsets.empty());
    EXPECT_EQ(ZV_ERR_FILE, P_GetFrameOffsets(nullptr, "/nonexistent/file.dcm", &lengths, &offsets));
    // A missing list is told as an argument error, although the name given is hardly a file that
    // exists: the pointers are checked first.
    EXPECT_EQ(ZV_ERR_ARGUMENT, P_GetFrameOffsets(nullptr, "x", nullptr, &offsets));
}

TEST(BrokenStructure, AnElementLongerThanItsSequenceEndsTheHeaderBeforeIt)
{
    DcmFileFormat file = MakeGreyImage(4, 4, [](int, int) { return 0; });
    DcmDataset& ds = *file.getDataset();
    // The elements are written in tag order: this name comes before the broken sequence
    // (0010,1002), while the rows (0028,0010) and the pixel data come after it.
    ds.putAndInsertString(DCM_PatientName, "Vorher^Name");
    DcmItem* item = nullptr;
    ds.findOrCreateSequenceItem(DCM_OtherPatientIDsSequence, item, 0);
    const uint8_t marker[4] = {0xDE, 0xAD, 0xBE, 0xEF};
    item->putAndInsertUint8Array(DCM_EncapsulatedDocument, marker, 4);   // an OB value
    std::vector<uint8_t> bytes = FileBytes(file);
    // The OB's length field (4 bytes before its value) claims almost 4 GB.
    size_t at = 0;
    // Finds the value by its marker bytes, since its position depends on all that is written
    // before it. The last match counts.
    for (size_t i = 0; i + 4 <= bytes.size(); ++i) {
        if (std::memcmp(bytes.data() + i, marker, 4) == 0)
            at = i;
    }
    // Also keeps at - 4 below from wrapping around when the marker was not found.
    ASSERT_GT(at, 4u);
    // Deliberately not 0xFFFFFFFF, which in DICOM stands for an undefined length and would be
    // parsed in another way.
    const uint32_t huge = 0xFFFFFF00u;
    std::memcpy(bytes.data() + at - 4, &huge, 4);
    Hdo hdo(bytes);
    // What stands before the break is still readable, so damage further on does not cost the
    // patient's identity.
    EXPECT_EQ("Vorher^Name", text(hdo.get(), 0x0010, 0x0010));
    EXPECT_EQ("<absent>", text(hdo.get(), 0x0028, 0x0010));   // after the broken sequence
    BITMAPHANDLE bitmap;
    tagCW cw;
    // The pixel data lie beyond the broken element: the file is damaged, not
    // one without an image.
    EXPECT_EQ(ZV_ERR_DAMAGED, Render(hdo.get(), bitmap, &cw));
}
