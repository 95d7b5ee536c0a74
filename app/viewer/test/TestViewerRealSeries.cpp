// End to end: a generated series of 30 CT slices with exact geometry, read
// into the store through the real imaging library, shown in a 2 x 2 viewer
// window; at every scroll position each tile shows its own slice, told by the
// marker block the generator wrote into the middle of each slice.

#include "../../shell/test/loading/ReadingTestSupport.h"

#include "SettingsGlobals.h"
#include "TElScrollBar.h"
#include "TFORM_MAIN.h"
#include "TImage.h"
#include "ViewerTestSupport.h"

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcuid.h>

#include <QImage>
#include <QWidget>

#include <string>
#include <vector>

namespace {

using viewertest::ScopedGlobal;

constexpr int32_t Slices = 30;
constexpr int32_t Side = 64;

// Slice k (1-based): 16-bit CT, 64 x 64 pixels of 0.5 mm, 2.5 mm apart along
// z; background 0 and a 32 x 32 block in the middle of value 40 x k (the
// marker), shown with the window 600 / 1200.
std::string writeSlice(const devodirtest::TempFolder& folder, int32_t k)
{
    DcmFileFormat file;
    DcmDataset* d = file.getDataset();
    char uid[100];
    d->putAndInsertString(DCM_SOPClassUID, UID_CTImageStorage);
    d->putAndInsertString(DCM_SOPInstanceUID, dcmGenerateUniqueIdentifier(uid, SITE_INSTANCE_UID_ROOT));
    d->putAndInsertString(DCM_StudyInstanceUID, "1.2.826.0.1.3680043.2.1143.77.1");
    d->putAndInsertString(DCM_SeriesInstanceUID, "1.2.826.0.1.3680043.2.1143.77.2");
    d->putAndInsertString(DCM_FrameOfReferenceUID, "1.2.826.0.1.3680043.2.1143.77.3");
    d->putAndInsertString(DCM_Modality, "CT");
    d->putAndInsertString(DCM_PatientName, "Test^Slices");
    d->putAndInsertString(DCM_InstanceNumber, std::to_string(k).c_str());
    const std::string z = std::to_string(2.5 * k);
    d->putAndInsertString(DCM_ImagePositionPatient, ("-16\\-16\\" + z).c_str());
    d->putAndInsertString(DCM_ImageOrientationPatient, "1\\0\\0\\0\\1\\0");
    d->putAndInsertString(DCM_PixelSpacing, "0.5\\0.5");
    d->putAndInsertString(DCM_SliceThickness, "2.5");
    d->putAndInsertString(DCM_SliceLocation, z.c_str());
    d->putAndInsertUint16(DCM_Rows, Side);
    d->putAndInsertUint16(DCM_Columns, Side);
    d->putAndInsertUint16(DCM_SamplesPerPixel, 1);
    d->putAndInsertString(DCM_PhotometricInterpretation, "MONOCHROME2");
    d->putAndInsertUint16(DCM_BitsAllocated, 16);
    d->putAndInsertUint16(DCM_BitsStored, 12);
    d->putAndInsertUint16(DCM_HighBit, 11);
    d->putAndInsertUint16(DCM_PixelRepresentation, 0);
    d->putAndInsertString(DCM_RescaleIntercept, "0");
    d->putAndInsertString(DCM_RescaleSlope, "1");
    d->putAndInsertString(DCM_WindowCenter, "600");
    d->putAndInsertString(DCM_WindowWidth, "1200");
    std::vector<Uint16> pixels(static_cast<size_t>(Side * Side), 0);
    for (int32_t y = Side / 4; y < 3 * Side / 4; ++y)
        for (int32_t x = Side / 4; x < 3 * Side / 4; ++x)
            pixels[static_cast<size_t>(y * Side + x)] = static_cast<Uint16>(40 * k);
    d->putAndInsertUint16Array(DCM_PixelData, pixels.data(), static_cast<unsigned long>(pixels.size()));
    const std::string path = folder.file("slice" + std::to_string(k) + ".dcm");
    EXPECT_TRUE(file.saveFile(path.c_str(), EXS_LittleEndianExplicit).good()) << path;
    return path;
}

class RealSeries : public viewertest::RealFiles
{
protected:
    static constexpr int32_t Slot = 10;

    ScopedGlobal<bool> subPixel{SubPixelGlaettung, false};
    ScopedGlobal<bool> cache{UseScrollCache, false};
    ScopedGlobal<bool> dots{ShowIODStatus, false};
    ScopedGlobal<bool> async{RedrawImagesAsynchrone, false};

    // A viewer window in the fixture's frame showing the slot in that tile
    // layout, the image alone (no texts, letters, ruler or switches).
    TFORM_MAIN* showSlot(int32_t tileLayoutCode)
    {
        frame.resize(1000, 800);
        frame.show();
        auto* viewer = new TFORM_MAIN(&frame, world.context(), 0, 0, 600, 500, 1, 1);
        viewer->OrientationLabelsOn = false;
        viewer->ScaleOn = false;
        viewer->OverlayTextOn = false;
        viewer->SwitchButtonsOn = false;
        viewer->TileLayoutCode = tileLayoutCode;
        viewer->Show();
        viewer->SeriesSlot = Slot;
        viewer->UpdateScrollRange();
        return viewer;
    }

    QWidget frame;
};

TEST_F(RealSeries, EachTileShowsItsSliceAtEveryPosition)
{
    ASSERT_TRUE(useRealLibrary());
    allocate(Slot, Slices);
    for (int32_t k = 1; k <= Slices; ++k) {
        ASSERT_EQ(world.loader->BildInSpeicher(writeSlice(folder, k), false, Slot, k, false), 0) << k;
        ASSERT_TRUE(IsRealHdo(store.PeekHDO(Slot, k))) << k;
    }

    TFORM_MAIN* viewer = showSlot(5);
    ASSERT_EQ(viewer->ScrollBar1->Max(), 13);

    // The grey in the middle of each tile, by slice, over all positions: the
    // marker grows with the slice, so the greys must grow with the image
    // index the tile is meant to show.
    std::vector<int> greyOfSlice(Slices + 1, -1);
    for (int32_t position = 0; position <= 13; ++position) {
        viewer->ScrollBar1->SetPosition(position);
        viewer->RepaintTiles(0, true);
        for (int32_t t = 1; t <= 4; ++t) {
            const int32_t k = 2 * position + t;
            const QImage picture = viewer->FindTile(t)->Picture();
            const int grey = qGray(picture.pixel(picture.rect().center()));
            if (k > Slices) {
                EXPECT_EQ(grey, 0) << "tile " << t << " at " << position;
                continue;
            }
            if (greyOfSlice[static_cast<size_t>(k)] >= 0) {
                EXPECT_EQ(grey, greyOfSlice[static_cast<size_t>(k)]) << "slice " << k << " at " << position;
            }
            greyOfSlice[static_cast<size_t>(k)] = grey;
        }
    }
    for (int32_t k = 2; k <= Slices; ++k)
        EXPECT_GT(greyOfSlice[static_cast<size_t>(k)], greyOfSlice[static_cast<size_t>(k - 1)]) << "slice " << k;

    // Scrolling through the bar paints the same.
    viewer->ScrollBar1->SetPosition(0);
    viewer->ScrollBar1->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(viewer->ScrollBar1->Position(), 1);
    const QImage tile1 = viewer->FindTile(1)->Picture();
    EXPECT_EQ(qGray(tile1.pixel(tile1.rect().center())), greyOfSlice[3]);
}

} // namespace

// Paging through more slices than the store keeps built: the bitmaps of the
// slices paged past give their pixels back, and each slice paged back to is
// built again as it was first shown, the one the user inverted still
// inverted.
TEST_F(RealSeries, SlicesPagedBackToAfterTheirBitmapsWentShowAsBefore)
{
    ASSERT_TRUE(useRealLibrary());
    // More slices than the store keeps built.
    constexpr int32_t Slices = 40;
    allocate(Slot, Slices);
    for (int32_t k = 1; k <= Slices; ++k)
        ASSERT_EQ(world.loader->BildInSpeicher(writeSlice(folder, k), false, Slot, k, false), 0) << k;
    // Only the last 32 painted stay.
    store.PaintedBitmapBytes = 0;
    store.GetDataChange(Slot, 4)->Inverted = true;

    TFORM_MAIN* viewer = showSlot(1);
    ASSERT_EQ(viewer->ScrollBar1->Max(), Slices - 1);

    std::vector<QImage> first(Slices + 1);
    for (int32_t position = 0; position < Slices; ++position) {
        viewer->ScrollBar1->SetPosition(position);
        viewer->RepaintTiles(0, true);
        first[static_cast<size_t>(position + 1)] = viewer->FindTile(1)->Picture().copy();
    }
    int32_t built = 0;
    for (int32_t k = 1; k <= Slices; ++k)
        built += store.GetLeadBitmap(Slot, k, 0)->IsAllocated() ? 1 : 0;
    EXPECT_EQ(built, static_cast<int32_t>(TDataMan::MinKeptDisplayBitmaps) + 1) << "the last 32 and image 1";
    ASSERT_FALSE(store.GetLeadBitmap(Slot, 4, 0)->IsAllocated());

    for (int32_t position = Slices - 1; position >= 0; --position) {
        viewer->ScrollBar1->SetPosition(position);
        viewer->RepaintTiles(0, true);
        const QImage again = viewer->FindTile(1)->Picture();
        EXPECT_TRUE(again == first[static_cast<size_t>(position + 1)]) << "slice " << position + 1;
    }
    // The inverted slice shows its marker light, beside slice 5's dark one.
    const QPoint middle = first[4].rect().center();
    EXPECT_GT(qGray(first[4].pixel(middle)), 128);
    EXPECT_LT(qGray(first[5].pixel(middle)), 128);
}
