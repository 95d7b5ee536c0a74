// An enhanced multi-frame object whose rescale and windows stand only in its
// functional groups: each frame's own item before the shared one, read by
// the density readout, the render and the window list.

#include "ImagingTestSupport.h"
#include "LinearWindowReference.h"

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcitem.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

// A namespace of its own: the unity build puts the test files together.
namespace enhancedframes {

using namespace imaging_test;

constexpr int Frames = 3;
constexpr int Side = 4;

// Stored value of every pixel of frame k.
int storedOf(int frame)
{
    return 100 * (frame + 1);
}

// What each frame's groups give: the shared rescale (slope 2, intercept
// -1024) for frames 1 and 2, frame 3 its own (slope 1, intercept 5); the
// shared window 40/400, frame 2 its own 100/50.
struct FrameTruth {
    double Slope;
    double Intercept;
    double Centre;
    double Width;
};
const FrameTruth Truth[Frames] = {{2, -1024, 40, 400}, {2, -1024, 100, 50}, {1, 5, 40, 400}};

DcmItem* groupItem(DcmDataset& d, const DcmTagKey& groups, long item, const DcmTagKey& macro)
{
    DcmItem* frame = nullptr;
    DcmItem* inner = nullptr;
    EXPECT_TRUE(d.findOrCreateSequenceItem(groups, frame, item).good());
    EXPECT_TRUE(frame->findOrCreateSequenceItem(macro, inner, 0).good());
    return inner;
}

std::vector<uint8_t> enhancedImage()
{
    DcmFileFormat file = MakeGreyImage(Side, Side, [](int, int) { return 0; });
    DcmDataset& d = *file.getDataset();
    d.findAndDeleteElement(DCM_RescaleSlope);
    d.findAndDeleteElement(DCM_RescaleIntercept);
    d.findAndDeleteElement(DCM_WindowCenter);
    d.findAndDeleteElement(DCM_WindowWidth);
    d.putAndInsertString(DCM_NumberOfFrames, std::to_string(Frames).c_str());
    std::vector<Uint16> values;
    for (int k = 0; k < Frames; ++k)
        values.insert(values.end(), Side * Side, static_cast<Uint16>(storedOf(k)));
    d.putAndInsertUint16Array(DCM_PixelData, values.data(), static_cast<unsigned long>(values.size()));

    DcmItem* shared = groupItem(d, DCM_SharedFunctionalGroupsSequence, 0, DCM_PixelValueTransformationSequence);
    shared->putAndInsertString(DCM_RescaleSlope, "2");
    shared->putAndInsertString(DCM_RescaleIntercept, "-1024");
    DcmItem* window = groupItem(d, DCM_SharedFunctionalGroupsSequence, 0, DCM_FrameVOILUTSequence);
    window->putAndInsertString(DCM_WindowCenter, "40");
    window->putAndInsertString(DCM_WindowWidth, "400");
    for (int k = 0; k < Frames; ++k)
        groupItem(d, DCM_PerFrameFunctionalGroupsSequence, k, DCM_FrameContentSequence)
            ->putAndInsertUint32(DCM_InStackPositionNumber, static_cast<Uint32>(k + 1));
    DcmItem* own = groupItem(d, DCM_PerFrameFunctionalGroupsSequence, 2, DCM_PixelValueTransformationSequence);
    own->putAndInsertString(DCM_RescaleSlope, "1");
    own->putAndInsertString(DCM_RescaleIntercept, "5");
    DcmItem* ownWindow = groupItem(d, DCM_PerFrameFunctionalGroupsSequence, 1, DCM_FrameVOILUTSequence);
    ownWindow->putAndInsertString(DCM_WindowCenter, "100");
    ownWindow->putAndInsertString(DCM_WindowWidth, "50");
    return FileBytes(file);
}

double truthOf(int frame)
{
    return storedOf(frame) * Truth[frame].Slope + Truth[frame].Intercept;
}

class EnhancedFrame : public ::testing::TestWithParam<int> {};

TEST_P(EnhancedFrame, DensityIsTheStoredValueRescaledByTheFramesGroups)
{
    const int frame = GetParam();
    Hdo hdo(enhancedImage());
    double value = 0.0;
    ASSERT_EQ(1, P_Density(hdo.get(), frame, 1, 1, &value));
    EXPECT_DOUBLE_EQ(value, truthOf(frame));
}

// The image's window record holds the first frame's rescale, as the loader
// fills it; a frame with a rescale of its own is rendered with that one.
TEST_P(EnhancedFrame, AFrameIsRenderedWithItsOwnRescale)
{
    const int frame = GetParam();
    Hdo hdo(enhancedImage());
    tagCW cw;
    cw.Valid = 1;
    cw.RescaleSlope = static_cast<float>(Truth[0].Slope);
    cw.RescaleIntercept = static_cast<float>(Truth[0].Intercept);
    cw.Centre = -500;
    cw.Width = 1000;
    BITMAPHANDLE bitmap;
    ASSERT_GE(Render(hdo.get(), bitmap, &cw, frame), 0);
    EXPECT_NEAR(GreyAt(bitmap, 1, 1), devodirtest::LinearWindowGrey(truthOf(frame), -500, 1000), 1);
}

// The windows of a frame: its own Frame VOI LUT, else the shared one.
TEST_P(EnhancedFrame, TheFramesWindowComesFromItsOwnGroupsBeforeTheShared)
{
    const int frame = GetParam();
    Hdo hdo(enhancedImage());
    TVoiLutParamList list;
    ASSERT_GE(P_ReadWindowParameter(hdo.get(), &list, nullptr, frame, 0, 0), 1);
    ASSERT_FALSE(list.empty());
    EXPECT_EQ(list.front()->Kind, 0);
    EXPECT_DOUBLE_EQ(list.front()->Centre, Truth[frame].Centre);
    EXPECT_DOUBLE_EQ(list.front()->Width, Truth[frame].Width);
    for (VoiLutParam* entry : list)
        P_DeleteVoiLutParam(entry);
}

INSTANTIATE_TEST_SUITE_P(Frames, EnhancedFrame, ::testing::Range(0, Frames),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "Frame" + std::to_string(info.param + 1);
                         });

} // namespace enhancedframes
