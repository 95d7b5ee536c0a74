// 32-bit pixel values over their whole range: unsigned values up to
// 2^32 - 1 and signed ones down to -2^31 through decoding, the automatic
// levels, the window and the density readout; and the RT dose grids of
// python3-pydicom, whose big-endian and RLE copies render like the
// little-endian original.

#include "ImagingTestSupport.h"

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dctk.h>

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

using namespace imaging_test;

namespace {

// A 2 x 2 image of 32 allocated and stored bits with the four values, and
// the file's rescale when given.
std::vector<uint8_t> wideImage(const std::vector<int64_t>& values, bool signedValues, const char* slope = nullptr,
                               const char* intercept = nullptr)
{
    // The zero pixels only give the file its shape. The inserts below turn the 2 x 2 image into a
    // 32-bit one and replace the pixel data at the end.
    DcmFileFormat file = MakeGreyImage(2, 2, [](int, int) { return 0; });
    DcmDataset& ds = *file.getDataset();
    // Allocated bits, stored bits and high bit have to agree: with 32 stored bits in a 32-bit cell
    // the highest bit is number 31.
    ds.putAndInsertUint16(DCM_BitsAllocated, 32);
    ds.putAndInsertUint16(DCM_BitsStored, 32);
    ds.putAndInsertUint16(DCM_HighBit, 31);
    ds.putAndInsertUint16(DCM_PixelRepresentation, signedValues ? 1 : 0);
    // The intercept is looked at only when a slope is given, so a case passes both or neither.
    if (slope != nullptr) {
        ds.putAndInsertString(DCM_RescaleSlope, slope);
        ds.putAndInsertString(DCM_RescaleIntercept, intercept);
    }
    // Little-endian words of little-endian 32-bit values.
    std::vector<Uint16> words;
    for (int64_t v : values) {
        // The conversion keeps the value modulo 2^32, which gives negative values their two's
        // complement bits: -1000 becomes 0xFFFFFC18 and is stored as the words 0xFC18, 0xFFFF. The
        // unsigned 4000000000 is 0xEE6B2800, stored as 0x2800, 0xEE6B.
        const auto bits = static_cast<uint32_t>(v);
        words.push_back(static_cast<Uint16>(bits & 0xFFFF));
        words.push_back(static_cast<Uint16>(bits >> 16));
    }
    ds.putAndInsertUint16Array(DCM_PixelData, words.data(), static_cast<unsigned long>(words.size()));
    return FileBytes(file);
}

// One image and its rescale. A null Slope means that the file carries no rescale at all. Pixel i
// of Values lies in column i % 2 and row i / 2, which the tests below rely on.
struct WideCase {
    const char* Name;
    bool Signed;
    std::vector<int64_t> Values;   // (0,0), (1,0), (0,1), (1,1)
    const char* Slope;
    const char* Intercept;
};

// GoogleTest finds this overload by the argument's type and prints the name in place of the bytes
// of the struct.
void PrintTo(const WideCase& c, std::ostream* os)
{
    *os << c.Name;
}

// The expected modality value. A double holds every 32-bit integer exactly, which a float with its
// 24 significant bits does not: 4294967295 with slope 0.5 and intercept -1000.1 gives
// 2147482647.4.
double rescaled(const WideCase& c, int64_t value)
{
    return c.Slope != nullptr ? double(value) * std::atof(c.Slope) + std::atof(c.Intercept) : double(value);
}

} // namespace

class WideValueTest : public ::testing::TestWithParam<WideCase> {};

TEST_P(WideValueTest, DensityReadoutGivesTheFullValueRescaledInDoublePrecision)
{
    const WideCase& c = GetParam();
    Hdo hdo(wideImage(c.Values, c.Signed, c.Slope, c.Intercept));
    for (int i = 0; i < 4; ++i) {
        double value = 0.0;
        // A result of 1 means that the value was written, so anything else ends the test before
        // the comparison. Index 2 asks for column 0, row 1.
        ASSERT_EQ(1, P_Density(hdo.get(), 0, i % 2, i / 2, &value)) << i;
        EXPECT_DOUBLE_EQ(rescaled(c, c.Values[size_t(i)]), value) << "pixel " << i;
    }
}

// Without a window the automatic level spans the lowest to the highest
// value: every value lies on the straight line between black and white.
TEST_P(WideValueTest, AutomaticLevelSpansTheLowestAndTheHighestValue)
{
    const WideCase& c = GetParam();
    Hdo hdo(wideImage(c.Values, c.Signed, c.Slope, c.Intercept));
    BITMAPHANDLE bitmap;
    tagCW cw;
    // The record is left as constructed, so it brings no window and the render has to find the
    // level itself.
    ASSERT_EQ(ZV_OK, Render(hdo.get(), bitmap, &cw));
    ASSERT_EQ(8, bitmap.BitsPerPixel);
    // The search for the highest value starts at lowest(), not min(): for a double min() is the
    // smallest positive number, which would beat an image of negative values.
    double lo = std::numeric_limits<double>::max(), hi = std::numeric_limits<double>::lowest();
    for (int64_t v : c.Values) {
        lo = std::min(lo, rescaled(c, v));
        hi = std::max(hi, rescaled(c, v));
    }
    for (int i = 0; i < 4; ++i) {
        // White is grey 250, not 255. In the first case 2000000000 of 0 to 4000000000 is expected
        // at 125 and 1000000000 at 62.5; the tolerance of one level takes up the rounding. The
        // division needs at least two different values in each case.
        const double expected = (rescaled(c, c.Values[size_t(i)]) - lo) / (hi - lo) * 250.0;
        EXPECT_NEAR(expected, GreyAt(bitmap, i % 2, i / 2), 1.0) << "pixel " << i;
    }
}

// The values sit where narrower arithmetic would show. 2147483647 and 2147483648 lie on either
// side of the sign bit, so a signed reading would tear these neighbours apart. From -2^31 to 2^31
// - 1 the span is 4294967295, more than a signed 32-bit width can hold.
INSTANTIATE_TEST_SUITE_P(
    Images, WideValueTest,
    ::testing::Values(WideCase{"UnsignedToFourBillion", false, {0, 4000000000, 2000000000, 1000000000}, nullptr, nullptr},
                      WideCase{"UnsignedTop", false, {4294967295, 2147483648, 3000000000, 2147483647}, nullptr, nullptr},
                      WideCase{"UnsignedRescaled", false, {4294967295, 0, 3000000000, 12345}, "0.5", "-1000.1"},
                      WideCase{"SignedBottom", true, {-2147483648LL, 2147483647, 0, -1000}, nullptr, nullptr},
                      WideCase{"SignedRescaled", true, {-2147483648LL, 2147483647, 0, -1}, "0.25", "0.3"}),
    [](const ::testing::TestParamInfo<WideCase>& info) { return std::string(info.param.Name); });

// Lowest and Highest are written out by hand and have to fit Signed: 0 to 2^32 - 1 without a sign,
// -2^31 to 2^31 - 1 with one.
struct FullRangeCase {
    const char* Name;
    bool Signed;
    std::vector<int64_t> Values;   // (0,0), (1,0), (0,1), (1,1)
    double Lowest;                 // what the 32 stored bits can hold
    double Highest;
};

void PrintTo(const FullRangeCase& c, std::ostream* os)
{
    *os << c.Name;
}

class FullRangeLevelTest : public ::testing::TestWithParam<FullRangeCase> {};

TEST_P(FullRangeLevelTest, CoversAllThirtyTwoStoredBits)
{
    const FullRangeCase& c = GetParam();
    Hdo hdo(wideImage(c.Values, c.Signed));
    BITMAPHANDLE bitmap;
    tagCW cw;
    VoiLutParam voi;
    voi.Kind = 3;   // the range the stored bits can hold
    ASSERT_EQ(ZV_OK, Render(hdo.get(), bitmap, &cw, 0, &voi));
    for (int i = 0; i < 4; ++i) {
        // The line runs over the range of the type. In the signed case 0 comes out at 125 and
        // -1000000000 at about 66.8.
        const double expected = (double(c.Values[size_t(i)]) - c.Lowest) / (c.Highest - c.Lowest) * 250.0;
        EXPECT_NEAR(expected, GreyAt(bitmap, i % 2, i / 2), 1.0) << "pixel " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Images, FullRangeLevelTest,
    ::testing::Values(FullRangeCase{"Unsigned", false, {0, 4294967295, 2000000000, 3000000000}, 0.0, 4294967295.0},
                      FullRangeCase{"Signed", true, {-2147483648LL, 2147483647, 0, -1000000000}, -2147483648.0,
                                    2147483647.0}),
    [](const ::testing::TestParamInfo<FullRangeCase>& info) { return std::string(info.param.Name); });

namespace {

struct DosePair {
    const char* Original;
    const char* Copy;
};

void PrintTo(const DosePair& pair, std::ostream* os)
{
    *os << pair.Copy;
}

// Counts the frames with DCMTK alone, independent of the module under test. A failed load is
// recorded with EXPECT because the ASSERT macros cannot be used in a function that returns a
// value.
int32_t frameCountOf(const std::string& name)
{
    DcmFileFormat file;
    EXPECT_TRUE(file.loadFile((kTestFiles + name).c_str()).good());
    Sint32 frames = 1;
    // A missing, unreadable or non-positive frame count stands for a single frame, so the loop
    // over the frames runs at least once.
    if (file.getDataset()->findAndGetSint32(DCM_NumberOfFrames, frames).bad() || frames < 1)
        frames = 1;
    return frames;
}

} // namespace

class DoseCopyTest : public ::testing::TestWithParam<DosePair> {};

// Each frame under the original's automatic level, within one grey level,
// and the density readout of its pixels alike.
TEST_P(DoseCopyTest, RendersLikeTheLittleEndianOriginalFrameByFrame)
{
    const DosePair& pair = GetParam();
    Hdo original = Hdo::FromFile(pair.Original);
    Hdo copy = Hdo::FromFile(pair.Copy);
    const int32_t frames = frameCountOf(pair.Original);
    ASSERT_EQ(frames, frameCountOf(pair.Copy));
    for (int32_t frame = 0; frame < frames; ++frame) {
        BITMAPHANDLE expected, actual;
        tagCW level;
        ASSERT_EQ(ZV_OK, Render(original.get(), expected, &level, frame)) << frame;
        // A width above 1 shows that the frame has contrast; two flat frames would compare equal
        // whatever their values.
        ASSERT_GT(level.Width, 1) << frame;
        // The copy gets the window found for the original instead of finding its own, so a
        // difference in grey is not hidden or caused by a different level.
        tagCW cw;
        cw.Valid = 1;
        cw.Centre = level.Centre;
        cw.Width = level.Width;
        cw.RescaleSlope = 1.0f;
        std::string state, detail;
        ASSERT_EQ(ZV_OK, Render(copy.get(), actual, &cw, frame, nullptr, &state, &detail))
            << frame << ": " << state << " / " << detail;
        ASSERT_EQ(expected.Width, actual.Width);
        ASSERT_EQ(expected.Height, actual.Height);
        // Only the largest difference is kept, so a bad frame gives one message and not one for
        // each pixel.
        int worst = 0;
        for (int y = 0; y < expected.Height; ++y)
            for (int x = 0; x < expected.Width; ++x)
                worst = std::max(worst, std::abs(int(GreyAt(expected, x, y)) - int(GreyAt(actual, x, y))));
        EXPECT_LE(worst, 1) << "frame " << frame;
        // Takes p = 0, 33, 66 and 99, which are the pixels (0,0), (3,3), (6,6) and (9,9), so the
        // frames must measure at least 10 x 10. The readouts must be identical, with no tolerance,
        // unlike the greys above.
        for (int p = 0; p < 100; p += 33) {
            double a = 0.0, b = 0.0;
            ASSERT_EQ(1, P_Density(original.get(), frame, p % 10, p / 10, &a));
            ASSERT_EQ(1, P_Density(copy.get(), frame, p % 10, p / 10, &b));
            EXPECT_EQ(a, b) << "frame " << frame << " pixel " << p;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Files, DoseCopyTest,
                         ::testing::Values(DosePair{"rtdose.dcm", "rtdose_expb.dcm"}, DosePair{"rtdose.dcm", "rtdose_rle.dcm"},
                                           DosePair{"rtdose_1frame.dcm", "rtdose_expb_1frame.dcm"},
                                           DosePair{"rtdose_1frame.dcm", "rtdose_rle_1frame.dcm"}),
                         [](const ::testing::TestParamInfo<DosePair>& info) {
                             // Test names may hold only letters, digits and underscores, so
                             // rtdose_rle.dcm becomes rtdose_rle_dcm. The copy names the case
                             // because two cases share each original.
                             std::string name = info.param.Copy;
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

// The first dose value of the big-endian copy, read as one 32-bit value
// high byte first (00 13 0E E8), not as two swapped 16-bit words; and so
// again once the object is rewritten in little endian.
TEST(DoseCopy, BigEndianValueIsReadAsOneThirtyTwoBitValue)
{
    Hdo copy = Hdo::FromFile("rtdose_expb.dcm");
    double value = 0.0;
    ASSERT_EQ(1, P_Density(copy.get(), 0, 0, 0, &value));
    // The value is 1249000. With its 16-bit halves exchanged it would read 0x0EE80013, which is
    // 250085395.
    EXPECT_EQ(double(0x00130EE8), value);
    // The same handle is read again afterwards, so the second readout sees the rewritten object.
    ASSERT_EQ(ZV_OK, P_GetDOImVrLittleEndian(copy.get()));
    ASSERT_EQ(1, P_Density(copy.get(), 0, 0, 0, &value));
    EXPECT_EQ(double(0x00130EE8), value);
}
