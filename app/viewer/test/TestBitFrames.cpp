// Multi-frame segmentations of 1 bit a pixel, made at test time with DCMTK:
// every frame the viewer builds through its frame path (the frame's bytes
// read from the file on their own) shows the mask of that frame, as the same
// mask written as a single-frame file does, whether the frames start on byte
// boundaries or in the middle of a byte.

#include "BitmapsTestSupport.h"

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcuid.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

using bitmapstest::BitmapsFixture;
using bitmapstest::pictureOf;

// Whether pixel (x, y) of frame k is set: a pattern of its own a frame.
bool maskBit(int32_t k, int32_t x, int32_t y)
{
    return (x + 3 * y + 5 * k) % 7 == 0 || (x < 2 + k && y < 4);
}

// A binary segmentation of `frames` frames of rows x columns (frames k =
// first..first + frames - 1 of the pattern), its bits packed as the standard
// packs them: pixel n is bit n % 8 of byte n / 8, frame after frame.
::testing::AssertionResult writeMask(const std::string& path, int32_t first, int32_t frames, int32_t rows,
                                     int32_t columns)
{
    const size_t pixels = size_t(rows) * size_t(columns);
    // An even length, as the value needs.
    std::vector<Uint8> bytes(((pixels * size_t(frames) + 7) / 8 + 1) / 2 * 2, 0);
    size_t n = 0;
    for (int32_t k = first; k < first + frames; ++k)
        for (int32_t y = 0; y < rows; ++y)
            for (int32_t x = 0; x < columns; ++x, ++n)
                if (maskBit(k, x, y))
                    bytes[n / 8] = static_cast<Uint8>(bytes[n / 8] | (1u << (n % 8)));
    DcmFileFormat file;
    DcmDataset& d = *file.getDataset();
    char uid[100];
    d.putAndInsertString(DCM_SOPClassUID, UID_SegmentationStorage);
    d.putAndInsertString(DCM_SOPInstanceUID, dcmGenerateUniqueIdentifier(uid, SITE_INSTANCE_UID_ROOT));
    d.putAndInsertString(DCM_StudyInstanceUID, "2.25.153.2");
    d.putAndInsertString(DCM_SeriesInstanceUID, "2.25.153.2.1");
    d.putAndInsertString(DCM_Modality, "SEG");
    d.putAndInsertString(DCM_PatientName, "Maske^Test");
    d.putAndInsertString(DCM_PatientID, "M-1");
    d.putAndInsertString(DCM_SegmentationType, "BINARY");
    d.putAndInsertString(DCM_NumberOfFrames, std::to_string(frames).c_str());
    d.putAndInsertUint16(DCM_Rows, static_cast<Uint16>(rows));
    d.putAndInsertUint16(DCM_Columns, static_cast<Uint16>(columns));
    d.putAndInsertUint16(DCM_SamplesPerPixel, 1);
    d.putAndInsertString(DCM_PhotometricInterpretation, "MONOCHROME2");
    d.putAndInsertUint16(DCM_BitsAllocated, 1);
    d.putAndInsertUint16(DCM_BitsStored, 1);
    d.putAndInsertUint16(DCM_HighBit, 0);
    d.putAndInsertUint16(DCM_PixelRepresentation, 0);
    d.putAndInsertString(DCM_PixelSpacing, "1\\1");
    if (d.putAndInsertUint8Array(DCM_PixelData, bytes.data(), static_cast<unsigned long>(bytes.size())).bad() ||
        file.saveFile(path.c_str(), EXS_LittleEndianExplicit).bad())
        return ::testing::AssertionFailure() << "cannot write " << path;
    return ::testing::AssertionSuccess();
}

struct MaskCase {
    const char* name;
    int32_t rows;
    int32_t columns;
    int32_t frames;
};

void PrintTo(const MaskCase& c, std::ostream* os)
{
    *os << c.name;
}

class BitFrames : public BitmapsFixture, public ::testing::WithParamInterface<MaskCase>
{
};

TEST_P(BitFrames, EveryFrameShowsItsOwnMask)
{
    const MaskCase& c = GetParam();
    ASSERT_TRUE(useRealLibrary());
    devodirtest::OpenedLog log("WARN");
    const std::string masks = folder.file("masks.dcm");
    ASSERT_TRUE(writeMask(masks, 0, c.frames, c.rows, c.columns));
    // Image 1 the multi-frame file, image 2 + k frame k on its own.
    const int32_t images = 1 + c.frames;
    read(1, masks, images);
    for (int32_t k = 0; k < c.frames; ++k) {
        const std::string single = folder.file("mask" + std::to_string(k) + ".dcm");
        ASSERT_TRUE(writeMask(single, k, 1, c.rows, c.columns));
        read(2 + k, single, images);
    }
    ASSERT_EQ(change(1).FrameCount, c.frames);
    ASSERT_FALSE(change(1).Encapsulated);

    for (int32_t f = 0; f < c.frames; ++f) {
        viewer->LoadImageFinal(Slot, 1, f, false);
        viewer->LoadImageFinal(Slot, 2 + f, 0, false);
        ASSERT_TRUE(bitmap(1, f).IsAllocated())
            << "frame " << f << ": " << change(1).StateText << " " << change(1).StateTextMore;
        ASSERT_TRUE(bitmap(2 + f, 0).IsAllocated()) << "mask " << f;
        EXPECT_EQ(pictureOf(bitmap(1, f)), pictureOf(bitmap(2 + f, 0))) << "frame " << f << " shows another mask";
        if (f > 0) {
            EXPECT_NE(pictureOf(bitmap(2 + f, 0)), pictureOf(bitmap(1 + f, 0))) << "masks " << f - 1 << " and " << f
                                                                                 << " are alike";
        }
    }
    EXPECT_FALSE(change(1).bInvalidFile);
    const std::vector<std::string> warnings = log.messages("[WARN ]");
    EXPECT_TRUE(warnings.empty()) << log.content();
}

INSTANTIATE_TEST_SUITE_P(Table, BitFrames,
                         ::testing::Values(
                             // 512 bytes a frame: every frame starts on a byte, and a
                             // frame read as 8 bits a pixel would still lie within the
                             // pixel data for the first frames.
                             MaskCase{"ByteAligned", 64, 64, 20},
                             // 900 bits a frame: frames 1 and 2 start in the middle of a byte.
                             MaskCase{"NotByteAligned", 30, 30, 3}, MaskCase{"OddSize", 17, 23, 5}),
                         [](const ::testing::TestParamInfo<MaskCase>& info) { return std::string(info.param.name); });

} // namespace
