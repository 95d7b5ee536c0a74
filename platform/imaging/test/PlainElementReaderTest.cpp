// The header read straight from the bytes is the toolkit's parse of the same
// bytes: for every real file (meta information and dataset), element by
// element and as written out again, and for damaged and unusual headers,
// which either read the same or are left to the toolkit.

#include "DicomByteScanner.h"
#include "ImagingTestSupport.h"
#include "PlainElementReader.h"
#include "../fuzz/ParseComparison.h"

#include <dcmtk/dcmdata/dctk.h>

#include <gtest/gtest.h>

#include <cstring>

using namespace imaging_test;

namespace {

using parsecomparison::ToolkitParse;

// Difference returns text that is empty when the datasets match, so comparing it with "" makes a
// failing test print what differs. Only the meta comparison passes encoding as false.
void expectSameElements(DcmDataset& expected, DcmDataset& actual, const std::string& what, bool encoding = true)
{
    EXPECT_EQ("", parsecomparison::Difference(expected, actual, encoding)) << what;
}

// Both flags start false, so bytes the scan gives up on count as not read straight.
struct Parts {
    bool plainMeta = false;
    bool plainDataset = false;
};

// The meta information and the header of the bytes (up to the pixel data),
// read both ways and compared; which of them were read straight.
Parts compareParse(const std::vector<uint8_t>& bytes, const std::string& what)
{
    Parts parts;
    const DicomByteScan scan = ScanDicomBytes(bytes.data(), bytes.size());
    // The offsets used below come from the scan, so an unrecognised or unwalked header ends here
    // without failing the test. The callers' counts show whether enough was compared.
    if (!scan.Recognised || !scan.Walked)
        return parts;
    if (scan.HasMeta) {
        // A 128-byte preamble and the four letters DICM put the meta information at byte 132;
        // without them it starts at byte 0. The size is tested first so that memcmp stays inside
        // the buffer.
        const size_t metaStart = bytes.size() >= 132 && std::memcmp(bytes.data() + 128, "DICM", 4) == 0 ? 132 : 0;
        // Both offsets are unsigned, so this also keeps the subtraction below from wrapping round
        // when the dataset starts at or before metaStart.
        if (scan.DatasetOffset > metaStart) {
            DcmDataset expected, actual;
            const uint8_t* data = bytes.data() + metaStart;
            const size_t size = scan.DatasetOffset - metaStart;
            // Meta information is explicit VR little endian whatever syntax the dataset uses, so
            // the syntax is fixed here and not taken from the scan.
            const bool toolkit = ToolkitParse(expected, data, size, EXS_LittleEndianExplicit);
            parts.plainMeta = ReadPlainElements(actual, data, size, EXS_LittleEndianExplicit, true);
            // A refusal is a valid outcome and compares nothing. Once the straight read accepts
            // the bytes, the toolkit must accept them too and give the same elements.
            if (parts.plainMeta) {
                EXPECT_TRUE(toolkit) << what << " meta";
                expectSameElements(expected, actual, what + " meta", false);
            }
        }
    }
    // The named transfer syntax wins. If the toolkit does not know the UID, the encoding the scan
    // found decides: implicit VR is taken as little endian without looking at BigEndian, and only
    // explicit VR is split by byte order.
    const E_TransferSyntax named = DcmXfer(scan.TransferSyntaxUID.c_str()).getXfer();
    const E_TransferSyntax xfer = named != EXS_Unknown ? named
                                  : !scan.ExplicitVR  ? EXS_LittleEndianImplicit
                                  : scan.BigEndian    ? EXS_BigEndianExplicit
                                                      : EXS_LittleEndianExplicit;
    DcmDataset expected, actual;
    const uint8_t* data = bytes.data() + scan.DatasetOffset;
    // HeaderEnd counts from the start of the bytes, not of the dataset, hence the subtraction.
    // Both parsers get exactly this range.
    const size_t size = scan.HeaderEnd - scan.DatasetOffset;
    const bool toolkit = ToolkitParse(expected, data, size, xfer);
    parts.plainDataset = ReadPlainElements(actual, data, size, xfer, false);
    if (parts.plainDataset) {
        EXPECT_TRUE(toolkit) << what;
        expectSameElements(expected, actual, what);
    }
    return parts;
}

// Explicit VR little endian element bytes: tag, VR, length, value.
void addElement(std::vector<uint8_t>& out, uint16_t group, uint16_t element, const char* vr,
                const std::vector<uint8_t>& value, bool longLength = false, uint32_t declared = 0xFFFFFFFEu)
{
    // The default 0xFFFFFFFE means "use the real size", which leaves 0xFFFFFFFF free for an
    // undefined length. Any other declared value is written as it is, even if it contradicts the
    // bytes that follow.
    const uint32_t length = declared != 0xFFFFFFFEu ? declared : static_cast<uint32_t>(value.size());
    out.insert(out.end(), {uint8_t(group), uint8_t(group >> 8), uint8_t(element), uint8_t(element >> 8),
                           uint8_t(vr[0]), uint8_t(vr[1])});
    // The long form has two reserved zero bytes and a 32-bit length, the short form only 16 bits.
    // The caller must choose the form that suits the VR; an undefined length passed without
    // longLength would be cut to 0xFFFF.
    if (longLength)
        out.insert(out.end(), {0, 0, uint8_t(length), uint8_t(length >> 8), uint8_t(length >> 16), uint8_t(length >> 24)});
    else
        out.insert(out.end(), {uint8_t(length), uint8_t(length >> 8)});
    // Nothing is padded to an even length, which the odd-length case below relies on.
    out.insert(out.end(), value.begin(), value.end());
}

// Copies by the string's length, so an embedded NUL is kept and no terminator is added.
std::vector<uint8_t> text(const std::string& s)
{
    return std::vector<uint8_t>(s.begin(), s.end());
}

} // namespace

TEST(PlainElementReaderTest, EveryRealFileReadsAsTheToolkitReadsIt)
{
    size_t files = 0;
    size_t plainDatasets = 0;
    size_t plainMetas = 0;
    for (const std::string& name : dicomTestFiles()) {
        const std::vector<uint8_t> bytes = ReadFileBytes(kTestFiles + name);
        ++files;
        // compareParse reports mismatches itself under the file's name; this loop only counts how
        // often the straight path was taken.
        const Parts parts = compareParse(bytes, name);
        plainDatasets += parts.plainDataset ? 1 : 0;
        plainMetas += parts.plainMeta ? 1 : 0;
    }
    // These lower bounds keep the test from passing on a missing file set or a reader that refuses
    // everything. With 60 files, more than 20 datasets and more than 30 meta headers must be read
    // straight.
    EXPECT_GT(files, 50u);
    // Most real files are explicit little endian with a meta header.
    EXPECT_GT(plainDatasets, files / 3);
    EXPECT_GT(plainMetas, files / 2);
}

// Headers the walk takes apart itself or leaves to the toolkit: whatever it
// reads must be what the toolkit reads; what it refuses, the toolkit parses.
TEST(PlainElementReaderTest, UnusualAndDamagedHeadersReadAsTheToolkitReadsThemOrAreLeftToIt)
{
    std::vector<uint8_t> sequenceItem;
    addElement(sequenceItem, 0x0008, 0x1150, "UI", text("1.2.3."));
    // Item tag (FFFE,E000) with a defined length. The element inside takes 8 header and 6 value
    // bytes, so the length is 14 and the whole item 22 bytes. The length is written into one byte,
    // so the contents must stay below 256.
    std::vector<uint8_t> item = {0xFE, 0xFF, 0x00, 0xE0, uint8_t(sequenceItem.size()), 0, 0, 0};
    item.insert(item.end(), sequenceItem.begin(), sequenceItem.end());
    // The same item with undefined length, which therefore needs the item delimiter (FFFE,E00D)
    // after its contents.
    std::vector<uint8_t> undefinedItem = {0xFE, 0xFF, 0x00, 0xE0, 0xFF, 0xFF, 0xFF, 0xFF};
    undefinedItem.insert(undefinedItem.end(), sequenceItem.begin(), sequenceItem.end());
    undefinedItem.insert(undefinedItem.end(), {0xFE, 0xFF, 0x0D, 0xE0, 0, 0, 0, 0});
    // This delimiter (FFFE,E0DD) closes the sequence, not the item, so these bytes only fit as the
    // value of a sequence of undefined length.
    undefinedItem.insert(undefinedItem.end(), {0xFE, 0xFF, 0xDD, 0xE0, 0, 0, 0, 0});

    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool plain;   // read straight (else left to the toolkit)
    };
    std::vector<Case> cases;
    // Each case gets its own copy of one valid element, (0008,0060). Elements added after it need
    // higher tags unless the case is about order.
    auto base = [] {
        std::vector<uint8_t> b;
        addElement(b, 0x0008, 0x0060, "CS", text("CT"));
        return b;
    };
    {
        Case c{"texts, numbers, bytes and a private group", base(), true};
        addElement(c.bytes, 0x0010, 0x0010, "PN", text("Doe^John"));
        addElement(c.bytes, 0x0018, 0x0050, "DS", text("1.25 "));
        // Little endian bytes of the double 1.0.
        addElement(c.bytes, 0x0018, 0x9306, "FD", {0, 0, 0, 0, 0, 0, 0xF0, 0x3F});
        addElement(c.bytes, 0x0020, 0x0013, "IS", text(" 7"));
        addElement(c.bytes, 0x0028, 0x0010, "US", {0x00, 0x02});
        // 0x8000 is -32768 as a signed value, so a reader that mixed up SS and US would show.
        addElement(c.bytes, 0x0028, 0x0106, "SS", {0x00, 0x80});
        addElement(c.bytes, 0x0028, 0x9001, "UL", {1, 0, 0, 0, 2, 0, 0, 0});
        addElement(c.bytes, 0x0029, 0x0010, "LO", text("MAKER "));
        addElement(c.bytes, 0x0029, 0x1001, "OB", {1, 2, 3, 4}, true);
        addElement(c.bytes, 0x0040, 0x0254, "LO", {});
        cases.push_back(c);
    }
    {
        Case c{"a defined-length sequence amid plain elements", base(), true};
        addElement(c.bytes, 0x0008, 0x1140, "SQ", item, true);
        // An element after the sequence shows that reading resumes at the right byte.
        addElement(c.bytes, 0x0010, 0x0020, "LO", text("ID"));
        cases.push_back(c);
    }
    {
        Case c{"an undefined-length sequence before the pixel data", base(), true};
        addElement(c.bytes, 0x0008, 0x1140, "SQ", undefinedItem, true, 0xFFFFFFFFu);
        addElement(c.bytes, 0x0028, 0x0011, "US", {0x00, 0x02});
        cases.push_back(c);
    }
    {
        Case c{"group lengths, odd lengths and unusual VRs", base(), true};
        addElement(c.bytes, 0x0010, 0x0000, "UL", {8, 0, 0, 0});
        addElement(c.bytes, 0x0010, 0x0010, "PN", text("Odd"));
        // Eight bytes make two UL values where a group length normally has one.
        addElement(c.bytes, 0x0018, 0x0000, "UL", {8, 0, 0, 0, 9, 0, 0, 0});
        addElement(c.bytes, 0x0018, 0x1030, "UN", text("XY"), true);
        addElement(c.bytes, 0x0020, 0x9165, "AT", {0x20, 0x00, 0x32, 0x00});
        // Three bytes are no whole number of 16-bit values, yet the case still expects a straight
        // read that matches the toolkit's.
        addElement(c.bytes, 0x0028, 0x0010, "US", {1, 2, 3});
        cases.push_back(c);
    }
    {
        // Set through the toolkit, "=" and a name stand for the named UID.
        Case c{"a UID that looks like the name of one", {}, true};
        // Starts from no bytes, because (0008,0008) and (0008,0016) would be out of order after
        // the base element.
        addElement(c.bytes, 0x0008, 0x0008, "CS", text("ORIGINAL"));
        addElement(c.bytes, 0x0008, 0x0016, "UI", text(std::string("=CTImageStorage") + '\0'));
        addElement(c.bytes, 0x0008, 0x0018, "UI", text("1.2.3.4."));
        addElement(c.bytes, 0x0008, 0x0060, "CS", text("CT"));
        cases.push_back(c);
    }
    {
        // The toolkit's own verdict is only printed on failure, not asserted; the check is that
        // the straight read refuses.
        Case c{"letters that are no VR, which the toolkit refuses", base(), false};
        addElement(c.bytes, 0x0028, 0x0002, "XX", {1, 0});
        cases.push_back(c);
    }
    {
        Case c{"tags out of order", base(), false};
        addElement(c.bytes, 0x0010, 0x0020, "LO", text("ID"));
        addElement(c.bytes, 0x0010, 0x0010, "PN", text("Doe^"));
        cases.push_back(c);
    }
    {
        Case c{"a tag twice", base(), false};
        addElement(c.bytes, 0x0008, 0x0060, "CS", text("MR"));
        cases.push_back(c);
    }
    {
        Case c{"a length past the end", base(), false};
        // Declares 40 bytes but only 4 follow.
        addElement(c.bytes, 0x0010, 0x0010, "PN", text("Doe^"), false, 40);
        cases.push_back(c);
    }
    {
        Case c{"a value cut off", base(), false};
        addElement(c.bytes, 0x0010, 0x0010, "PN", text("Doe^John"));
        // Leaves 5 of the 8 declared value bytes.
        c.bytes.resize(c.bytes.size() - 3);
        cases.push_back(c);
    }
    {
        Case c{"a header cut off", base(), false};
        // Only 3 of the 8 bytes of an element header.
        c.bytes.insert(c.bytes.end(), {0x10, 0x00, 0x10});
        cases.push_back(c);
    }
    {
        Case c{"an item at the top level", base(), false};
        // This tag is higher than the base element's, so tag order is not what the case tests.
        c.bytes.insert(c.bytes.end(), {0xFE, 0xFF, 0x00, 0xE0, 0, 0, 0, 0});
        cases.push_back(c);
    }
    {
        Case c{"a sequence whose item runs past it", base(), false};
        // The sequence declares 20 bytes, but its item takes 22: after the 8-byte item header only
        // 12 of the promised 14 remain.
        addElement(c.bytes, 0x0008, 0x1140, "SQ", item, true, static_cast<uint32_t>(item.size() - 2));
        cases.push_back(c);
    }
    {
        Case c{"empty", {}, true};
        cases.push_back(c);
    }

    for (const Case& c : cases) {
        DcmDataset expected, actual;
        const bool toolkit = ToolkitParse(expected, c.bytes.data(), c.bytes.size(), EXS_LittleEndianExplicit);
        const bool plain = ReadPlainElements(actual, c.bytes.data(), c.bytes.size(), EXS_LittleEndianExplicit, false);
        // Checked for equality in both directions, so a case that newly becomes readable fails as
        // well as one that no longer is.
        EXPECT_EQ(c.plain, plain) << c.name << " toolkit " << toolkit;
        if (plain) {
            EXPECT_TRUE(toolkit) << c.name;
            expectSameElements(expected, actual, c.name);
        }
    }
}

// Other encodings are the toolkit's alone.
TEST(PlainElementReaderTest, OnlyExplicitLittleEndianIsReadStraight)
{
    std::vector<uint8_t> bytes;
    addElement(bytes, 0x0008, 0x0060, "CS", text("CT"));
    // The same bytes are read successfully below, so these refusals come from the syntax alone.
    for (const E_TransferSyntax xfer : {EXS_LittleEndianImplicit, EXS_BigEndianExplicit, EXS_DeflatedLittleEndianExplicit}) {
        DcmDataset dataset;
        EXPECT_FALSE(ReadPlainElements(dataset, bytes.data(), bytes.size(), xfer, false)) << DcmXfer(xfer).getXferName();
    }
    DcmDataset dataset;
    // Compressed syntaxes such as JPEG still encode their header as explicit VR little endian, so
    // the straight read applies to them.
    EXPECT_TRUE(ReadPlainElements(dataset, bytes.data(), bytes.size(), EXS_JPEGProcess14SV1, false));
    // Nothing to read is read.
    DcmDataset empty;
    // A null pointer is acceptable with size 0, and the dataset stays empty.
    EXPECT_TRUE(ReadPlainElements(empty, nullptr, 0, EXS_LittleEndianExplicit, false));
    EXPECT_EQ(0u, empty.card());
}

// The comparison itself tells parses apart that differ in a value, a VR or
// an element.
TEST(PlainElementReaderTest, TheComparisonSeesEveryKindOfDifference)
{
    auto make = [](const char* modality, DcmEVR rowsVR, bool withName) {
        auto dataset = std::make_unique<DcmDataset>();
        dataset->putAndInsertString(DCM_Modality, modality);
        if (withName)
            dataset->putAndInsertString(DCM_PatientName, "Doe^John");
        DcmElement* rows = nullptr;
        // The element is built with the VR passed in, since putAndInsertString would take it from
        // the dictionary. The value 512 stays the same, so only the VR can differ.
        DcmItem::newDicomElementWithVR(rows, DcmTag(DCM_Rows, DcmVR(rowsVR)));
        rows->putString("512");
        // The dataset owns the element from here on and frees it.
        dataset->insert(rows);
        return dataset;
    };
    auto same = make("CT", EVR_US, true);
    // The equal pair comes first; each pair after it changes one thing, so an inequality can only
    // come from that change.
    EXPECT_EQ("", parsecomparison::Difference(*same, *make("CT", EVR_US, true)));
    EXPECT_NE("", parsecomparison::Difference(*same, *make("MR", EVR_US, true)));
    EXPECT_NE("", parsecomparison::Difference(*same, *make("CT", EVR_SS, true)));
    EXPECT_NE("", parsecomparison::Difference(*same, *make("CT", EVR_US, false)));
}

// The toolkit reads an element of undefined length whose VR it does not know
// as unknown contents in implicit VR; the byte walk must see the same
// element ends, or a length inside would reach the toolkit's parse unchecked.
TEST(PlainElementReaderTest, UndefinedLengthsOfUnknownVRsAreWalkedInImplicitVR)
{
    // Implicit VR has no VR letters: the tag is followed directly by a 32-bit length, here 6,
    // giving 14 bytes in all.
    std::vector<uint8_t> implicitElement = {0x08, 0x00, 0x50, 0x11, 6, 0, 0, 0, '1', '.', '2', '.', '3', '.'};
    std::vector<uint8_t> contents = {0xFE, 0xFF, 0x00, 0xE0, 0xFF, 0xFF, 0xFF, 0xFF};
    contents.insert(contents.end(), implicitElement.begin(), implicitElement.end());
    contents.insert(contents.end(), {0xFE, 0xFF, 0x0D, 0xE0, 0, 0, 0, 0, 0xFE, 0xFF, 0xDD, 0xE0, 0, 0, 0, 0});
    for (const char* vr : {"QQ", "UN"}) {
        std::vector<uint8_t> bytes;
        addElement(bytes, 0x0008, 0x0060, "CS", text("CT"));
        // The two offsets bracket the unknown element. The first element takes 10 bytes; the
        // unknown one has a 12-byte header and 38 bytes of contents, so it runs from 10 to 60.
        const size_t unknownAt = bytes.size();
        addElement(bytes, 0x0008, 0x1140, vr, contents, true, 0xFFFFFFFFu);
        const size_t unknownEnd = bytes.size();
        addElement(bytes, 0x0010, 0x0020, "LO", text("ID"));
        // The result is an offset into the whole buffer, so 60 is expected and not the element's
        // own size of 50.
        EXPECT_EQ(unknownEnd, DicomElementEnd(bytes.data(), bytes.size(), unknownAt, true, false)) << vr;
        DcmDataset expected, actual;
        ASSERT_TRUE(ToolkitParse(expected, bytes.data(), bytes.size(), EXS_LittleEndianExplicit)) << vr;
        ASSERT_TRUE(ReadPlainElements(actual, bytes.data(), bytes.size(), EXS_LittleEndianExplicit, false)) << vr;
        expectSameElements(expected, actual, vr);
    }

    // Read in implicit VR, the bytes after the item's first element give a
    // length of gigabytes: the walk stops before the element.
    const std::vector<uint8_t> regression =
        ReadFileBytes(std::string(DEVODIR_SOURCE_DATA) + "/../platform/imaging/fuzz/regressions/parse-09.bin");
    // Stops here if nothing was read, since the checks below would say nothing about the walk.
    ASSERT_FALSE(regression.empty());
    // An element cannot end where it starts, so 0 can stand for "no end found".
    EXPECT_EQ(0u, DicomElementEnd(regression.data(), regression.size(), 0, true, false));
    const DicomByteScan scan = ScanDicomBytes(regression.data(), regression.size());
    EXPECT_TRUE(scan.HeaderTruncated);
    // The very first element is the bad one, so no part of the header is left to parse.
    EXPECT_EQ(0u, scan.HeaderEnd);
    DcmDataset dataset;
    // The straight read gets the full size here, not the scan's HeaderEnd, so it has to refuse the
    // bytes by itself.
    EXPECT_FALSE(ReadPlainElements(dataset, regression.data(), regression.size(), EXS_LittleEndianExplicit, false));
}
