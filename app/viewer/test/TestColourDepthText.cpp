// The window-width entry of a colour image's overlay names its colour depth
// and kind: images of other sites' converters and pydicom's colour files,
// read through the real imaging library.

#include "BitmapsTestSupport.h"
#include "ConvertedDicom.h"

#include "OverlayLayout.h"

#include <ostream>

namespace {

using bitmapstest::BitmapsFixture;

// Each case makes one colour file image 1 of a viewer and checks the text of its window-width
// overlay entry. A case with a pydicom name reads that file, while an empty name builds a small
// picture and converts it. Both ways then share the same read, load and text calls.
struct DepthCase
{
    const char* name;
    const char* pydicomName;   // empty: a colour picture converted by img2dcm
    const char* expected;
};

void PrintTo(const DepthCase& c, std::ostream* os)
{
    *os << c.name;
}

class ColourDepthText : public BitmapsFixture, public ::testing::WithParamInterface<DepthCase>
{
};

TEST_P(ColourDepthText, CountsEverySampleOnce)
{
    ASSERT_TRUE(useRealLibrary());
    std::string file;
    if (*GetParam().pydicomName != '\0') {
        file = devodirtest::pydicomFile(GetParam().pydicomName).string();
        ASSERT_TRUE(devodirtest::SetupPydicomFile(file));
    } else {
        devodirtest::BmpPicture picture{4, 3, true, {}};
        // Twelve different pixels: i ends at 11, so red climbs to 220 and blue falls to 30, both
        // still within a byte.
        for (int32_t i = 0; i < picture.width * picture.height; ++i)
            picture.pixels.insert(picture.pixels.end(), {uint8_t(20 * i), 90, uint8_t(250 - 20 * i)});
        file = folder.path() + "/converted.dcm";
        ASSERT_TRUE(devodirtest::ConvertWithImg2dcm(picture, file));
    }
    read(1, file);
    viewer->LoadImageFinal(Slot, 1, 0, false);
    // The expected texts are those of colour images, so a file loaded as grey stops here instead
    // of failing on the text.
    ASSERT_TRUE(change(1).ColorImage);

    OverlayLayout layout;
    // Tag 0028,1051 is the DICOM Window Width. It sits in entry 0, the entry that WindowInfoText
    // is asked for.
    layout.Entries[0].Group = 0x0028;
    layout.Entries[0].Element = 0x1051;
    EXPECT_EQ(viewer->WindowInfoText(layout, 0, TileSide, TileSide, 1, Slot), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Files, ColourDepthText,
                         ::testing::Values(DepthCase{"Img2dcmRgb", "", "24-Bit RGB"},
                                           DepthCase{"PydicomRgb", "SC_rgb_small_odd.dcm", "24-Bit RGB"},
                                           DepthCase{"PydicomRgb16", "SC_rgb_rle_16bit.dcm", "48-Bit RGB"}),
                         [](const ::testing::TestParamInfo<DepthCase>& info) { return std::string(info.param.name); });

} // namespace
