// Multi-frame images whose compressed frames lie in several fragments each,
// made at test time from a real CT image with DCMTK's compressors: every
// frame the viewer builds through its frame path (the frame's bytes read
// from the file on their own) equals the frame decoded from the whole file,
// and for the lossless codecs the frame of the uncompressed source. Offset
// tables that do not fit the fragments are logged and passed over.

#include "BitmapsTestSupport.h"
#include "MultiFrameSourceSupport.h"

#include "DcmtkLogRoute.h"
#include "WindowValues.h"

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcpixel.h>
#include <dcmtk/dcmdata/dcpixseq.h>
#include <dcmtk/dcmdata/dcpxitem.h>
#include <dcmtk/dcmdata/dcvruv.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using bitmapstest::BitmapsFixture;
using bitmapstest::pictureOf;

using multiframetest::FrameCount;
using multiframetest::WindowCentre;
using multiframetest::WindowWidth;

// The Basic Offset Table and the items of the compressed pixel data of a
// file, changed by `change` and written back in the file's own syntax.
using PixelSequenceChange = std::function<void(DcmDataset&, DcmPixelSequence&)>;

::testing::AssertionResult rewritePixelSequence(const std::string& path, const PixelSequenceChange& change)
{
    DcmFileFormat file;
    // Every value in memory: the file is written over.
    if (file.loadFile(path.c_str()).bad() || file.loadAllDataIntoMemory().bad())
        return ::testing::AssertionFailure() << "cannot read " << path;
    DcmDataset* d = file.getDataset();
    const E_TransferSyntax xfer = d->getOriginalXfer();
    DcmElement* element = nullptr;
    DcmPixelSequence* sequence = nullptr;
    if (d->findAndGetElement(DCM_PixelData, element).bad() ||
        static_cast<DcmPixelData*>(element)->getEncapsulatedRepresentation(xfer, nullptr, sequence).bad() ||
        sequence == nullptr)
        return ::testing::AssertionFailure() << "no compressed pixel data in " << path;
    change(*d, *sequence);
    if (file.saveFile(path.c_str(), xfer).bad())
        return ::testing::AssertionFailure() << "cannot write " << path;
    return ::testing::AssertionSuccess();
}

std::vector<Uint32> basicOffsets(DcmPixelSequence& sequence)
{
    DcmPixelItem* table = nullptr;
    Uint8* bytes = nullptr;
    std::vector<Uint32> offsets;
    if (sequence.getItem(table, 0).bad() || table->getUint8Array(bytes).bad() || bytes == nullptr)
        return offsets;
    for (Uint32 at = 0; at + 4 <= table->getLength(); at += 4)
        offsets.push_back(Uint32(bytes[at]) | (Uint32(bytes[at + 1]) << 8) | (Uint32(bytes[at + 2]) << 16) |
                          (Uint32(bytes[at + 3]) << 24));
    return offsets;
}

void putBasicOffsets(DcmPixelSequence& sequence, const std::vector<Uint32>& offsets)
{
    DcmPixelItem* table = nullptr;
    ASSERT_TRUE(sequence.getItem(table, 0).good());
    std::vector<Uint8> bytes;
    for (const Uint32 offset : offsets)
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(static_cast<Uint8>(offset >> shift));
    ASSERT_TRUE(table->putUint8Array(bytes.data(), static_cast<unsigned long>(bytes.size())).good());
}

// The Basic Offset Table moved into an Extended Offset Table (64-bit
// offsets and the frames' lengths), the Basic Offset Table left empty.
void toExtendedTable(DcmDataset& d, DcmPixelSequence& sequence)
{
    const std::vector<Uint32> basic = basicOffsets(sequence);
    ASSERT_EQ(basic.size(), size_t(FrameCount));
    std::vector<Uint64> offsets(basic.begin(), basic.end());
    std::vector<Uint64> lengths(offsets.size(), 0);
    Uint64 at = 0;
    for (unsigned long i = 1; i < sequence.card(); ++i) {
        DcmPixelItem* item = nullptr;
        ASSERT_TRUE(sequence.getItem(item, i).good());
        const size_t frame = size_t(std::upper_bound(offsets.begin(), offsets.end(), at) - offsets.begin()) - 1;
        lengths[frame] += item->getLength();
        at += 8 + item->getLength();
    }
    for (const auto& [key, values] : {std::pair{DCM_ExtendedOffsetTable, &offsets},
                                      std::pair{DCM_ExtendedOffsetTableLengths, &lengths}}) {
        DcmElement* element = DcmItem::newDicomElement(key);
        auto* wide = dynamic_cast<DcmUnsigned64bitVeryLong*>(element);
        ASSERT_NE(wide, nullptr);
        ASSERT_TRUE(wide->putUint64Array(values->data(), static_cast<unsigned long>(values->size())).good());
        ASSERT_TRUE(d.insert(element, true).good());
    }
    putBasicOffsets(sequence, {});
}

void swapTwoOffsets(DcmDataset&, DcmPixelSequence& sequence)
{
    std::vector<Uint32> offsets = basicOffsets(sequence);
    ASSERT_EQ(offsets.size(), size_t(FrameCount));
    std::swap(offsets[6], offsets[7]);
    putBasicOffsets(sequence, offsets);
}

void offsetBeyondTheData(DcmDataset&, DcmPixelSequence& sequence)
{
    std::vector<Uint32> offsets = basicOffsets(sequence);
    ASSERT_EQ(offsets.size(), size_t(FrameCount));
    offsets[9] = 0xFFFFFFF0u;
    putBasicOffsets(sequence, offsets);
}

void tooFewOffsets(DcmDataset&, DcmPixelSequence& sequence)
{
    std::vector<Uint32> offsets = basicOffsets(sequence);
    offsets.resize(4);
    putBasicOffsets(sequence, offsets);
}

bool warned(const devodirtest::OpenedLog& log, const std::string& part)
{
    const std::vector<std::string> lines = log.messages("[WARN ]");
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& line) { return line.find(part) != std::string::npos; });
}

struct FragmentCase {
    const char* name;
    std::vector<std::string> compressor;   // the tool and its options, before the two files
    bool eightBit;
    bool lossless;
    bool severalFragmentsAFrame;
    PixelSequenceChange change;            // what the test does to the tool's file afterwards
    const char* logged;                    // a warning the frames leave in the log, or ""
};

void PrintTo(const FragmentCase& c, std::ostream* os)
{
    *os << c.name;
}

class FramesOverFragments : public BitmapsFixture, public ::testing::WithParamInterface<FragmentCase>
{
};

TEST_P(FramesOverFragments, EveryFrameEqualsTheWholeFileDecode)
{
    const FragmentCase& c = GetParam();
    ASSERT_TRUE(devodirtest::SetupPydicomFile(devodirtest::pydicomFile("CT_small.dcm")));
    ASSERT_TRUE(useRealLibrary());
    devodirtest::OpenedLog log("WARN");
    RouteDcmtkLogToProgramLog();

    const std::string source = folder.file("source.dcm");
    const std::string compressed = folder.file("compressed.dcm");
    ASSERT_TRUE(multiframetest::WriteSource(source, c.eightBit));
    std::vector<std::string> arguments = c.compressor;
    arguments.insert(arguments.end(), {source, compressed});
    ASSERT_TRUE(multiframetest::RunDcmtkTool(arguments, folder.file("compressor.log")));
    size_t items = 0;
    ASSERT_TRUE(rewritePixelSequence(compressed, [&](DcmDataset& d, DcmPixelSequence& sequence) {
        items = sequence.card();
        if (c.change)
            c.change(d, sequence);
    }));
    // The offset table's item and the fragments.
    if (c.severalFragmentsAFrame)
        ASSERT_GT(items, size_t(2 * FrameCount)) << "the compressor made too few fragments";
    else
        ASSERT_EQ(items, size_t(FrameCount) + 1);

    read(1, compressed);
    read(2, source);
    ASSERT_EQ(change(1).FrameCount, FrameCount);
    ASSERT_TRUE(change(1).Encapsulated);
    // The viewer builds frame 0 from the whole file, the later frames from
    // their own bytes; both images show the same window.
    ::SetImageWindowValues(store, Slot, 1, WindowWidth(c.eightBit), WindowCentre(c.eightBit));
    ::SetImageWindowValues(store, Slot, 2, WindowWidth(c.eightBit), WindowCentre(c.eightBit));
    for (int32_t f = 0; f < FrameCount; ++f) {
        viewer->LoadImageFinal(Slot, 1, f, false);
        ASSERT_TRUE(bitmap(1, f).IsAllocated())
            << "frame " << f << ": " << change(1).StateText << " " << change(1).StateTextMore;
        const QImage built = pictureOf(bitmap(1, f));
        EXPECT_EQ(built, pictureOf(direct(1, f))) << "frame " << f << " differs from the whole file's decode";
        if (c.lossless) {
            EXPECT_EQ(built, pictureOf(direct(2, f))) << "frame " << f << " differs from the source's frame";
        }
        if (f > 0) {
            EXPECT_NE(built, pictureOf(bitmap(1, f - 1))) << "frames " << f - 1 << " and " << f << " are alike";
        }
    }
    EXPECT_FALSE(change(1).bInvalidFile);
    EXPECT_EQ(change(1).FrameLengths.size(), size_t(FrameCount) + 1) << "one entry before the frames, one a frame";
    EXPECT_FALSE(warned(log, "has no picture")) << log.content();
    if (*c.logged != '\0') {
        EXPECT_TRUE(warned(log, c.logged)) << log.content();
    }
}

std::vector<std::string> tool(std::initializer_list<const char*> words)
{
    return {words.begin(), words.end()};
}

INSTANTIATE_TEST_SUITE_P(
    Table, FramesOverFragments,
    ::testing::Values(
        FragmentCase{"JpegLosslessAFragmentAFrame", tool({"dcmcjpeg", "+e1"}), false, true, false, nullptr, ""},
        FragmentCase{"JpegLosslessFragmentsWithTable", tool({"dcmcjpeg", "+e1", "+fs", "2"}), false, true, true,
                     nullptr, ""},
        FragmentCase{"JpegLosslessFragmentsWithoutTable", tool({"dcmcjpeg", "+e1", "+fs", "2", "-ot"}), false, true,
                     true, nullptr, ""},
        FragmentCase{"JpegBaselineFragmentsWithTable", tool({"dcmcjpeg", "+eb", "+fs", "1"}), true, false, true,
                     nullptr, ""},
        FragmentCase{"JpegBaselineFragmentsWithoutTable", tool({"dcmcjpeg", "+eb", "+fs", "1", "-ot"}), true, false,
                     true, nullptr, ""},
        FragmentCase{"JpegLsFragmentsWithTable", tool({"dcmcjpls", "+fs", "2"}), false, true, true, nullptr, ""},
        FragmentCase{"JpegLsFragmentsWithoutTable", tool({"dcmcjpls", "+fs", "2", "-ot"}), false, true, true, nullptr,
                     ""},
        FragmentCase{"RleAFragmentAFrameWithoutTable", tool({"dcmcrle", "-ot"}), false, true, false, nullptr, ""},
        FragmentCase{"RleFragmentsWithTable", tool({"dcmcrle", "+fs", "2"}), false, true, true, nullptr, ""},
        // RLE fragments carry no frame markers: only the table tells the frames.
        FragmentCase{"ExtendedOffsetTable", tool({"dcmcrle", "+fs", "2"}), false, true, true, toExtendedTable, ""},
        FragmentCase{"TableNotIncreasing", tool({"dcmcjpeg", "+e1", "+fs", "2"}), false, true, true, swapTwoOffsets,
                     "Basic Offset Table: the offset of frame 7"},
        FragmentCase{"TableBeyondTheData", tool({"dcmcjpeg", "+e1", "+fs", "2"}), false, true, true,
                     offsetBeyondTheData, "Basic Offset Table: the offset of frame 9 (4294967280)"},
        FragmentCase{"TableTooShort", tool({"dcmcjpeg", "+eb", "+fs", "1"}), true, false, true, tooFewOffsets,
                     "Basic Offset Table: it has 16 bytes for 20 frames"}),
    [](const ::testing::TestParamInfo<FragmentCase>& info) { return std::string(info.param.name); });

// Fragments of a codec without frame markers and no offset table: which
// fragments make a frame cannot be told. Every frame is a state screen and
// the log says why; nothing else breaks.
TEST_F(BitmapsFixture, FragmentsNoOneCanAssignToFramesAreLoggedNotGuessed)
{
    ASSERT_TRUE(devodirtest::SetupPydicomFile(devodirtest::pydicomFile("CT_small.dcm")));
    ASSERT_TRUE(useRealLibrary());
    devodirtest::OpenedLog log("WARN");
    const std::string source = folder.file("source.dcm");
    const std::string compressed = folder.file("rle.dcm");
    ASSERT_TRUE(multiframetest::WriteSource(source, false));
    ASSERT_TRUE(multiframetest::RunDcmtkTool({"dcmcrle", "+fs", "2", "-ot", source, compressed}, folder.file("dcmcrle.log")));
    read(1, compressed);
    ASSERT_EQ(change(1).FrameCount, FrameCount);
    for (int32_t f = 0; f < FrameCount; ++f)
        viewer->LoadImageFinal(Slot, 1, f, false);
    EXPECT_GT(change(1).FrameLengths.size(), size_t(FrameCount) + 1);
    EXPECT_TRUE(warned(log, "GetFrameRange: the frame table of " + compressed + " has ")) << log.content();
    EXPECT_TRUE(warned(log, "LoadImageFinal: frame 19 of 20 has no picture")) << log.content();
}

} // namespace
