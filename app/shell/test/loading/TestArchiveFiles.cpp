// Whole files and frames from the archive and from the disc, and the request texts.

#include "ReadingTestSupport.h"

#include "QVDicomDataElement.h"
#include "QVDicomDataset.h"
#include "QVTagAddress.h"
#include "TItemData.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dctk.h>

#include <cstring>
#include <filesystem>

namespace {

using readingtest::FakeArchive;
using readingtest::ReadingForm;

// An image row of the archive's image query with the given private values.
std::unique_ptr<IQVDataset> serverRow(std::initializer_list<std::pair<uint16_t, const char*>> values)
{
    // An empty list still gives a row, just without values. That is not the same as an image with
    // no server row at all, and some tests depend on the difference.
    auto row = std::make_unique<QVDicomDataset>();
    for (const auto& [element, text] : values) {
        // In these tests element 0x10BA carries the bits per pixel, 0x10AF the rows and 0x10AE the
        // columns, all as text in group 0x9911.
        QVDicomDataElement e(QVTagAddress(0x9911, element, 0), text);
        row->insertElement(&e);
    }
    return row;
}

// Gives the fake archive or the store a movable global block with a copy of the bytes. The text
// must not be empty, because a movable block of size 0 has no memory to lock.
HGLOBAL blockOf(const std::string& bytes)
{
    HGLOBAL block = GlobalAlloc(GHND, bytes.size());
    std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
    GlobalUnlock(block);
    return block;
}

// Copies as many bytes as GlobalSize reports, so zeros inside the block do not cut the text short.
// The block is only read and still has to be freed by the caller.
std::string blockText(HGLOBAL block)
{
    const auto* data = static_cast<const char*>(GlobalLock(block));
    std::string copy(data, GlobalSize(block));
    GlobalUnlock(block);
    return copy;
}

class ArchiveFiles : public ReadingForm
{
protected:
    // The tests work on series 0 and count its images from 1, while frames count from 0.
    ArchiveFiles() { allocate(0, 2); }
    DataChange& image(int32_t i) { return *store.GetDataChange(0, i); }
};

// The size asked for is the header allowance plus rows x columns x bytes per pixel. The expected
// texts assume an allowance of 31457280: with 512 x 512 at 16 bits, 524288 is added, giving
// 31981568. The same text variable goes through all calls, so each call must replace its old
// content.
TEST_F(ArchiveFiles, ExpectedSizeRequestCountsTheHeaderAllowanceAndThePixels)
{
    TQVString text;
    form->Loader->AppendExpectedSize(0, 1, "f.dcm", text);
    EXPECT_EQ(text, "f.dcm");   // no server row: the name alone
    image(1).ServerDataset = serverRow({{0x10BA, "16"}, {0x10AF, "512"}, {0x10AE, "512"}});
    form->Loader->AppendExpectedSize(0, 1, "f.dcm", text);
    EXPECT_EQ(text, "f.dcm|31981568");
    image(1).ServerDataset = serverRow({{0x10BA, "8"}, {0x10AF, "512"}, {0x10AE, "512"}});
    form->Loader->AppendExpectedSize(0, 1, "f.dcm", text);
    EXPECT_EQ(text, "f.dcm|32243712");   // 8 bits count as 24
    // Without rows and columns no pixel size can be computed, so the allowance stands alone.
    image(1).ServerDataset = serverRow({{0x10BA, "16"}});
    form->Loader->AppendExpectedSize(0, 1, "f.dcm", text);
    EXPECT_EQ(text, "f.dcm|31457280");
}

// A native frame has a fixed size, so its place is computed: 256 x 256 x 2 = 131072 bytes, and
// frame 3 starts at 3 x 131072 = 393216. Once an object is loaded, the pixel data offset of 1200
// is added, giving 394416. The request carries the length first, then the offset.
TEST_F(ArchiveFiles, NativeFrameRangeFollowsThePixelDataOffset)
{
    image(1).ServerDataset = serverRow({{0x10BA, "16"}, {0x10AF, "256"}, {0x10AE, "256"}});
    image(1).FrameCount = 10;
    TQVString text;
    form->Loader->AppendFrameRange(0, 1, 3, "mf.dcm", text);
    EXPECT_EQ(text, "mf.dcm|131072|393216");   // no object yet: offset 0
    form->ImagingEntries.P_GetDOOffsetEx = [](HGLOBAL, int32_t*) -> int32_t { return 1200; };
    store.SetHDO(0, 1, blockOf(std::string(16, 'x')), true);
    form->Loader->AppendFrameRange(0, 1, 3, "mf.dcm", text);
    EXPECT_EQ(text, "mf.dcm|131072|394416");
    // The block is filler and no real imaging object, so the entry is emptied before the fixture
    // is torn down.
    store.SetHDO(0, 1, nullptr, true);
}

// The tables hold one entry ahead of the first frame, so frame 2 is found at index 3: length 30
// and offset 400, not 20 and 300.
TEST_F(ArchiveFiles, EncapsulatedFrameUsesTheEntryAfterIt)
{
    image(1).Encapsulated = true;
    image(1).FrameLengths = {8, 10, 20, 30};
    image(1).FrameOffsets = {100, 200, 300, 400};
    int32_t length = 0, offset = 0;
    form->Loader->GetFrameRange(0, 1, 2, 0, length, offset);
    EXPECT_EQ(length, 30);
    EXPECT_EQ(offset, 400);
}

TEST_F(ArchiveFiles, EncapsulatedFrameWithoutTablesFailsInsteadOfGivingTheWholeFile)
{
    const TQVString file = folder.file("enc.dcm");
    // The file exists and has content, so the null results below come from the missing frame
    // tables and not from a failed open.
    devodirtest::writeFile(file, std::string(300, 'p'));
    store.GetDATA(0, 1)->SetName(file);
    image(1).Encapsulated = true;   // and no library to fill the tables
    FakeArchive archive;
    EXPECT_EQ(form->Loader->ReadFileFromDisc(file, 0, 1, 1), nullptr);
    EXPECT_EQ(form->Loader->getFrameDO(0, 1, 1, true), nullptr);
    EXPECT_TRUE(archive.control.added.empty());
    EXPECT_TRUE(archive.data.asked.empty());
}

// An empty name yields the failure marker, which differs from the null that a missing file, a
// missing connection or a stop gives. getFrameDO takes no name argument; the empty one there is
// the name of the image record, which this test leaves unset.
TEST_F(ArchiveFiles, EmptyNameGivesMinusOneEverywhere)
{
    FakeArchive archive;
    EXPECT_TRUE(IsHdo(form->Loader->ReadFileFromDisc("", 0, 1, 0), HDO_FAILED));
    EXPECT_TRUE(IsHdo(form->Loader->ReceiveFileFromArchive("", 0, 1, 0), HDO_FAILED));
    EXPECT_TRUE(IsHdo(form->Loader->getFrameDO(0, 1, 0, true), HDO_FAILED));
    EXPECT_TRUE(IsHdo(form->Loader->getFrameDO(0, 1, 0, false), HDO_FAILED));
}

TEST_F(ArchiveFiles, WithoutDataConnectionTheArchiveIsNotAsked)
{
    FakeArchive archive;
    archive.server.dataConnection = nullptr;
    EXPECT_EQ(form->Loader->ReceiveFileFromArchive("a.dcm", 0, 1, 0), nullptr);
    EXPECT_TRUE(archive.control.added.empty());
}

// Taking an answer removes it from the connection and hands the block to the caller, who frees it.
// The requested flag must drop with it, since nothing is outstanding for the image any more.
TEST_F(ArchiveFiles, AnArrivedFileIsTakenAndTheRequestedFlagCleared)
{
    FakeArchive archive;
    archive.data.answers["a.dcm"] = blockOf("DICM");
    image(1).Requested = true;
    HGLOBAL block = form->Loader->ReceiveFileFromArchive("a.dcm", 0, 1, 0);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(blockText(block), "DICM");
    EXPECT_FALSE(image(1).Requested);
    EXPECT_TRUE(archive.data.answers.empty());
    GlobalFree(block);
}

TEST_F(ArchiveFiles, TheFirstRequestIsQueuedBeforeTheWait)
{
    FakeArchive archive;
    // With a limit of 0 the wait gives up at once, so the log of lookups stays short. Further
    // looks may follow the first peek and take, hence the check for at least two.
    form->Loader->ArchiveWaitLimitMs = 0;
    EXPECT_EQ(form->Loader->ReceiveFileFromArchive("a.dcm", 0, 1, 0), HdoMarker(HDO_FAILED));
    ASSERT_GE(archive.data.asked.size(), 2u);
    EXPECT_EQ(archive.data.asked[0], "a.dcm peek");
    EXPECT_EQ(archive.data.asked[1], "a.dcm take");
    EXPECT_EQ(archive.control.added.front(), "a.dcm");
}

// A file the archive never delivers fails its image when the wait ends: the
// tile shows its failure state with the reason instead of an empty wait at
// every display.
TEST_F(ArchiveFiles, AWaitEndsAfterItsLimitAndFailsTheImageAsUndelivered)
{
    devodirtest::OpenedLog log("WARN");
    FakeArchive archive;
    form->Loader->ArchiveWaitLimitMs = 0;
    // True as the second argument reads from the archive, false from a file path. The result is 0
    // here as it is after a successful read, so a failure can only be recognised from the store
    // and the image's flags.
    EXPECT_EQ(form->Loader->BildInSpeicher("late.dcm", true, 0, 1, false), 0);
    EXPECT_TRUE(IsHdo(store.PeekHDO(0, 1), HDO_FAILED));
    EXPECT_TRUE(image(1).ArchiveUnanswered);
    EXPECT_FALSE(image(1).Offline);
    EXPECT_GE(messageRounds, 1);               // the interface was kept alive
    EXPECT_TRUE(log.has("[WARN ]", "ReceiveFileFromArchive: no answer for late.dcm within 0 ms")) << log.content();
}

// A stop gives null, unlike an expired wait, which gives the failure marker. The flag is set
// before the call, so not even one round of messages may run.
TEST_F(ArchiveFiles, TheStopFlagEndsTheWait)
{
    FakeArchive archive;
    form->ProcessMessagesCall = [] { FAIL() << "no messages after the stop"; };
    StopFlag = true;
    EXPECT_EQ(form->Loader->ReceiveFileFromArchive("a.dcm", 0, 1, 0), nullptr);
}

TEST_F(ArchiveFiles, AnAnswerWithoutContentMarksTheImageOffline)
{
    FakeArchive archive;
    // This marker is an answer, not silence: the image becomes offline instead of unanswered. The
    // store keeps the general failure marker, and the reason is found only in the flag.
    archive.data.answers["gone.dcm"] = HdoMarker(HDO_NO_CONTENT);
    EXPECT_EQ(form->Loader->BildInSpeicher("gone.dcm", true, 0, 1, false), 0);
    EXPECT_TRUE(IsHdo(store.PeekHDO(0, 1), HDO_FAILED));
    EXPECT_TRUE(image(1).Offline);
    // Every other step ran with the failed handle.
    EXPECT_EQ(store.GetDATA(0, 1)->Name(), "gone.dcm");
    EXPECT_EQ(image(1).FrameCount, 1);
    EXPECT_EQ(image(1).WindowTexts.size(), 1u);
    // A non-null entry counts as present, so the display does not read the
    // image again; the answer was taken from the connection.
    EXPECT_TRUE(archive.data.answers.empty());
}

// The message callback plays a repaint that asks for the same image while the outer read is still
// waiting. The inner call must return 0 without touching the connection. Only then is the answer
// supplied, so the outer read has to finish the job, and the single window text shows that the
// image was set up once.
TEST_F(ArchiveFiles, ARepaintDuringTheWaitDoesNotReadTheImageAgain)
{
    FakeArchive archive;
    int nested = -99;
    size_t askedBeforeNested = 0;
    form->ProcessMessagesCall = [&] {
        // The value -99 means that the inner read has not run yet; later message rounds leave
        // here, so the repaint happens once.
        if (nested != -99)
            return;
        askedBeforeNested = archive.data.asked.size();
        nested = form->Loader->BildInSpeicher("slow.dcm", true, 0, 1, false);   // what a repaint would do
        EXPECT_EQ(archive.data.asked.size(), askedBeforeNested);
        archive.data.answers["slow.dcm"] = HdoMarker(HDO_NO_CONTENT);
    };
    EXPECT_EQ(form->Loader->BildInSpeicher("slow.dcm", true, 0, 1, false), 0);
    EXPECT_EQ(nested, 0);
    EXPECT_TRUE(image(1).Offline);
    EXPECT_EQ(image(1).WindowTexts.size(), 1u);
}

TEST_F(ArchiveFiles, DiscReadStopsAtTheExpectedSize)
{
    // A small allowance puts the limit inside a small file: 100 + 2 x 2 x 3 = 112 bytes of the 200
    // are read. The 50-byte file lies below the limit and comes back whole.
    DICOMHeaderReadSize = 100;
    image(1).ServerDataset = serverRow({{0x10BA, "8"}, {0x10AF, "2"}, {0x10AE, "2"}});   // 100 + 12
    const TQVString longFile = folder.file("long.dcm");
    devodirtest::writeFile(longFile, std::string(200, 'a'));
    HGLOBAL block = form->Loader->ReadFileFromDisc(longFile, 0, 1, 0);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(GlobalSize(block), 112u);
    GlobalFree(block);
    const TQVString shortFile = folder.file("short.dcm");
    devodirtest::writeFile(shortFile, std::string(50, 'b'));
    block = form->Loader->ReadFileFromDisc(shortFile, 0, 1, 0);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(blockText(block), std::string(50, 'b'));
    GlobalFree(block);
    EXPECT_EQ(form->Loader->ReadFileFromDisc(folder.file("missing.dcm"), 0, 1, 0), nullptr);
}

// A row without an image size: the limit comes from the file's own header
// when the file is larger than the header allowance, and a file within the
// allowance is read whole.
TEST_F(ArchiveFiles, DiscReadWithoutRowSizesTakesTheSizeFromTheFile)
{
    DcmFileFormat dicom;
    DcmDataset& ds = *dicom.getDataset();
    ds.putAndInsertUint16(DCM_BitsAllocated, 16);
    ds.putAndInsertUint16(DCM_Rows, 2);
    ds.putAndInsertUint16(DCM_Columns, 2);
    // The long comment makes the file clearly larger than 108 bytes, so that the first case really
    // cuts it.
    ds.putAndInsertString(DCM_PatientComments, std::string(300, 'c').c_str());
    const TQVString file = folder.file("sized.dcm");
    ASSERT_TRUE(dicom.saveFile(file.c_str(), EXS_LittleEndianExplicit).good());
    const size_t fileSize = std::filesystem::file_size(std::string(file));
    image(1).ServerDataset = serverRow({});
    struct Case
    {
        int32_t allowance;
        size_t expected;
    };
    // 16 bits, 2 x 2: 8 bytes of pixels after the allowance.
    const int32_t size = int32_t(fileSize);
    // The cases walk the limit across the end of the file. An allowance of size - 9 gives a limit
    // of size - 1 and loses one byte, size - 8 meets the end exactly, and larger allowances must
    // not make the block longer than the file.
    for (const Case c : {Case{100, 108}, Case{size - 9, fileSize - 1}, Case{size - 8, fileSize}, Case{size, fileSize},
                         Case{size + 1, fileSize}}) {
        SCOPED_TRACE(c.allowance);
        DICOMHeaderReadSize = c.allowance;
        HGLOBAL block = form->Loader->ReadFileFromDisc(file, 0, 1, 0);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(GlobalSize(block), c.expected);
        GlobalFree(block);
    }
}

// Frame 2 covers bytes 16 to 23 of the 32, which hold the digit 2. Frame 4 would start at byte 32,
// just past the last one, and must give null instead of a short or empty block.
TEST_F(ArchiveFiles, AFrameBeyondTheEndOfTheFileIsAFailedRead)
{
    image(1).ServerDataset = serverRow({{0x10BA, "16"}, {0x10AF, "2"}, {0x10AE, "2"}});   // 8 bytes a frame
    const TQVString file = folder.file("frames.dcm");
    std::string bytes;
    for (int k = 0; k < 4; ++k)
        bytes += std::string(8, static_cast<char>('0' + k));
    devodirtest::writeFile(file, bytes);
    HGLOBAL block = form->Loader->ReadFileFromDisc(file, 0, 1, 2);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(blockText(block), std::string(8, '2'));
    GlobalFree(block);
    EXPECT_EQ(form->Loader->ReadFileFromDisc(file, 0, 1, 4), nullptr);   // frame 4 would lie past the end
}

// Size values of a row that are no image size: the request asks with the
// header allowance alone and a frame has no size, with no overflow on the way.
struct SizeCase
{
    const char* name;
    const char* bits;
    const char* rows;
    const char* columns;
    const char* expectedRequest;
    // Zero means that the row gives no usable frame size.
    int32_t frameBytes;
};

class RowSizes : public ArchiveFiles, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(RowSizes, ExpectedSizeAndFrameSize)
{
    const SizeCase& c = GetParam();
    image(1).ServerDataset = serverRow({{0x10BA, c.bits}, {0x10AF, c.rows}, {0x10AE, c.columns}});
    TQVString text;
    form->Loader->AppendExpectedSize(0, 1, "f.dcm", text);
    EXPECT_EQ(text, c.expectedRequest);
    EXPECT_EQ(form->Loader->GetFrameByteSize(0, 1), c.frameBytes);
}

// LargestRows is the last accepted row count: 65535 x 2 x 2 = 262140. In RowsBeyond16Bits the
// product, 67108864, would still fit 32 bits, so the range of the single value is what rejects it.
// The product in AllHuge would not even fit 64 bits, so the values have to be checked before they
// are multiplied.
INSTANTIATE_TEST_SUITE_P(
    Table, RowSizes,
    ::testing::Values(SizeCase{"Plain", "16", "512", "512", "f.dcm|31981568", 524288},
                      SizeCase{"LargestRows", "16", "65535", "2", "f.dcm|31719420", 262140},
                      SizeCase{"RowsBeyond16Bits", "16", "65536", "512", "f.dcm|31457280", 0},
                      SizeCase{"AllHuge", "2147483647", "2147483647", "2147483647", "f.dcm|31457280", 0},
                      SizeCase{"NegativeBits", "-16", "512", "512", "f.dcm|31457280", 0}),
    [](const ::testing::TestParamInfo<SizeCase>& info) { return std::string(info.param.name); });

// The file is plain filler, so its own header offers no size either. All 300 bytes must arrive,
// not just the 100 of the allowance.
TEST_F(ArchiveFiles, ADiscReadWithAnImpossibleRowSizeReadsTheWholeFile)
{
    DICOMHeaderReadSize = 100;
    image(1).ServerDataset = serverRow({{0x10BA, "2147483647"}, {0x10AF, "2147483647"}, {0x10AE, "2147483647"}});
    const TQVString file = folder.file("whole.dcm");
    devodirtest::writeFile(file, std::string(300, 'w'));
    HGLOBAL block = form->Loader->ReadFileFromDisc(file, 0, 1, 0);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(GlobalSize(block), 300u);
    GlobalFree(block);
}

// The frame-table wait processes messages; the user may close the series then.
TEST_F(ArchiveFiles, ASeriesReleasedDuringTheFrameTableWaitIsNotWrittenTo)
{
    devodirtest::OpenedLog log("WARN");
    FakeArchive archive;
    TItemData item(nullptr);
    item.SetNavigatorItem(1);
    item.SetServerName("Default");
    store.GetSerieBilder(0)->ItemData = &item;
    store.GetDATA(0, 1)->SetName("IMG1");
    image(1).Encapsulated = true;
    // The first message round releases the series and then delivers the table, so the loader finds
    // its answer when the image is already gone. Later rounds find no series and do nothing.
    form->ProcessMessagesCall = [&] {
        if (!store.HasSerieBilder(0))
            return;
        store.UnloadSeries(0);
        // The table arrives in the same moment: three frames.
        const int32_t pairs[6] = {8, 100, 4000, 200, 5000, 300};
        archive.data.answers["IMG1|OFFSETS"] = blockOf(std::string(reinterpret_cast<const char*>(pairs), sizeof pairs));
    };
    // Both start at -1 to tell a written result from an untouched one: the length must be set to
    // 0, while the offset stays as it was.
    int32_t length = -1, offset = -1;
    form->Loader->GetFrameRange(0, 1, 1, 0, length, offset);
    EXPECT_EQ(store.HasSerieBilder(0), nullptr);
    EXPECT_EQ(store.HasDataChange(0, 1), nullptr);   // no record made again
    EXPECT_EQ(length, 0);
    EXPECT_EQ(offset, -1);
    EXPECT_TRUE(log.has("[WARN ]", "GetFrameRange: image released while its frame table came (serie:0, image: 1)"))
        << log.content();
    // The table was taken and given back, not left with the connection.
    EXPECT_TRUE(archive.data.answers.empty());
}

} // namespace
