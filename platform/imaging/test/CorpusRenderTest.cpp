// Every frame of the corpus of files from elsewhere (every transfer syntax
// the library reads, odd and even sizes, 8 and 16 bits, grey, RGB, YBR and
// palette) renders as DCMTK renders it, or GDCM's decompressed copy where
// DCMTK has no decoder (JPEG 2000): within two grey levels.

#include "DecodedImage.h"
#include "ImagingTestSupport.h"
#include "TestCorpus.h"

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dctk.h>
#include <dcmtk/dcmimgle/dcmimage.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

using namespace imaging_test;

namespace {

constexpr int kMaxDifference = 2;
// The library draws grey pictures in 0..LEAD_GREY_MAX, the toolkit in 0..255.
constexpr double kToolkitToLeadGrey = double(LEAD_GREY_MAX) / 255.0;

// The largest difference of a rendered frame from the toolkit's picture of
// the reference file under the same window; -1 with a failure added when the
// two cannot be compared.
int worstDifference(const testcorpus::CorpusFile& file, int32_t frame, const BITMAPHANDLE& bitmap, const tagCW& cw)
{
    DcmFileFormat reference;
    if (reference.loadFile(file.Reference.c_str()).bad()) {
        ADD_FAILURE() << file.Reference << " cannot be read";
        return -1;
    }
    DicomImage image(&reference, reference.getDataset()->getOriginalXfer(), CIF_UsePartialAccessToPixelData,
                     static_cast<unsigned long>(frame), 1);
    if (image.getStatus() != EIS_Normal) {
        ADD_FAILURE() << file.Reference << ": " << DicomImage::getString(image.getStatus());
        return -1;
    }
    const int width = int(image.getWidth()), height = int(image.getHeight());
    if (width != bitmap.Width || height != bitmap.Height) {
        ADD_FAILURE() << "size " << bitmap.Width << "x" << bitmap.Height << ", the toolkit's " << width << "x"
                      << height;
        return -1;
    }
    const bool grey = image.isMonochrome();
    if (grey && !image.setWindow(cw.Centre, cw.Width)) {
        ADD_FAILURE() << "the toolkit takes no window " << cw.Centre << "/" << cw.Width;
        return -1;
    }
    const auto* out = static_cast<const Uint8*>(image.getOutputData(8, 0, 0));
    if (out == nullptr || bitmap.BitsPerPixel != (grey ? 8 : 24)) {
        ADD_FAILURE() << "no output of the toolkit, or " << bitmap.BitsPerPixel << " bits per pixel";
        return -1;
    }
    int worst = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const size_t at = size_t(y) * width + x;
            if (grey) {
                const int toolkit = int(std::lround(out[at] * kToolkitToLeadGrey));
                worst = std::max(worst, std::abs(toolkit - int(GreyAt(bitmap, x, y))));
                continue;
            }
            uint8_t c[3];
            ColourAt(bitmap, x, y, c[0], c[1], c[2]);
            for (int k = 0; k < 3; ++k)
                worst = std::max(worst, std::abs(int(c[k]) - int(out[at * 3 + k])));
        }
    return worst;
}

} // namespace

TEST(CorpusRender, EveryFrameRendersWithinTwoGreyLevelsOfTheReference)
{
    RegisterDecoders();
    std::string error;
    const std::vector<testcorpus::CorpusFile> files = testcorpus::Files(error);
    ASSERT_FALSE(files.empty()) << error;
    size_t frames = 0;
    for (const testcorpus::CorpusFile& file : files) {
        SCOPED_TRACE(file.Name);
        const std::vector<uint8_t> bytes = ReadFileBytes(file.Path);
        DicomObject object(bytes.data(), bytes.size());
        ASSERT_TRUE(object.Readable()) << object.Error();
        for (int32_t frame = 0; frame < FrameCountOf(object.Dataset()); ++frame) {
            Hdo hdo(bytes);
            BITMAPHANDLE bitmap;
            tagCW cw;
            std::string state, detail;
            const int16_t status = Render(hdo.get(), bitmap, &cw, frame, nullptr, &state, &detail);
            EXPECT_EQ(ZV_OK, status) << "frame " << frame << ": " << state << " / " << detail;
            if (status != ZV_OK)
                continue;
            const int worst = worstDifference(file, frame, bitmap, cw);
            EXPECT_GE(worst, 0);
            EXPECT_LE(worst, kMaxDifference) << "frame " << frame << " at " << cw.Centre << "/" << cw.Width;
            ++frames;
        }
    }
    // The maker's table: a smaller corpus means a converter left files out.
    EXPECT_GE(files.size(), 57u);
    EXPECT_GE(frames, files.size() + 3);
}
