// The plane and height of a source series and the source volume a
// reconstruction pass reads: generated series loaded through LoadSerie.

#include "MprTestSupport.h"

#include "GlobalMemory.h"
#include "ProgramContext.h"

#include <stdexcept>
#include <utility>

namespace {

using mprtest::MprForm;

// Tests how the engine turns a loaded series into a reconstruction height and how it opens that
// series for reading. Each test describes a generated series with smallVolume or volumeSpec, loads
// it into a numbered store slot through loadVolume, then queries the engine for that slot. The
// expected height is the distance from first to last image position divided by the pixel spacing,
// so it depends on count, spacing and plane together. An opened volume holds one read lock on each
// image it can use until it is destroyed, which is why several tests count locks both during and
// after its life. Images count from 1, slots from 0.
ctstudy::VolumeSpec smallVolume(int32_t count, double sliceSpacing, std::vector<double> orientation)
{
    ctstudy::VolumeSpec spec;
    spec.Count = count;
    spec.Rows = 8;
    spec.Columns = 8;
    spec.PixelSpacing = 0.5;
    spec.SliceSpacing = sliceSpacing;
    spec.Orientation = std::move(orientation);
    return spec;
}

using MprPlaneHeight = MprForm;

TEST_F(MprPlaneHeight, AxialStackGivesRowsAsFarApartAsItsPixels)
{
    ASSERT_TRUE(loadVolume(smallVolume(100, 2.0, {1, 0, 0, 0, 1, 0}), 0));
    int32_t plane = 0;
    EXPECT_EQ(engine->HeightFromSource(0, 1, &plane), 396);   // 198 mm / 0.5 mm
    EXPECT_EQ(plane, 60);
    EXPECT_EQ(engine->HeightFromSource(0, 1), 396);            // the plane is optional
}

TEST_F(MprPlaneHeight, StacksAlongXAndYTakeTheirOwnExtent)
{
    // Sagittal images lie along x, coronal ones along y; 3 mm apart, 11 images.
    ASSERT_TRUE(loadVolume(smallVolume(11, 3.0, {0, 1, 0, 0, 0, -1}), 0));
    // Ten gaps of 3 mm make 30 mm, and 30 / 0.5 gives 60 rows for both stacks. As the heights
    // agree, only the plane codes, 62 for the x stack and 61 for the y stack, tell the two apart.
    ASSERT_TRUE(loadVolume(smallVolume(11, 3.0, {1, 0, 0, 0, 0, -1}), 2));
    int32_t plane = 0;
    EXPECT_EQ(engine->HeightFromSource(0, 1, &plane), 60);
    EXPECT_EQ(plane, 62);
    EXPECT_EQ(engine->HeightFromSource(2, 1, &plane), 60);
    EXPECT_EQ(plane, 61);
}

TEST_F(MprPlaneHeight, OneImageOrNoSpacingGiveNoRows)
{
    // A single image has no gap and so no extent; the second series has an extent but a pixel
    // spacing of zero, by which it cannot be divided. Both must come out as 0 rows.
    ASSERT_TRUE(loadVolume(smallVolume(1, 2.0, {1, 0, 0, 0, 1, 0}), 0));
    ctstudy::VolumeSpec noSpacing = smallVolume(10, 2.0, {1, 0, 0, 0, 1, 0});
    noSpacing.PixelSpacing = 0;
    ASSERT_TRUE(loadVolume(noSpacing, 2));
    EXPECT_EQ(engine->HeightFromSource(0, 1), 0);
    EXPECT_EQ(engine->HeightFromSource(2, 1), 0);
    EXPECT_EQ(engine->HeightFromSource(40, 1), 0);   // no series
    // Asking for the height of an empty slot must not leave a series record behind.
    EXPECT_FALSE(store.HasSerieBilder(40));
}

// The engine works on the store of the program context it was made for,
// whatever store the program's global names.
TEST_F(MprPlaneHeight, TheEngineReadsTheStoreOfTheContextItIsHanded)
{
    ASSERT_TRUE(loadVolume(smallVolume(100, 2.0, {1, 0, 0, 0, 1, 0}), 0));
    ProgramContext own(form->Context.Viewers);
    own.Store = &store;
    Tmprf ownEngine(own);
    // This store stays empty, so an engine that read the global would report 0 rows and 0 images
    // instead of 396 and 100.
    TDataMan other;
    // The decoy in the program's global is the point of this test.
    TDataMan* const program = std::exchange(DataMan, &other);
    const int32_t height = ownEngine.HeightFromSource(0, 1);
    const int32_t images = ownEngine.OpenSourceVolume(0)->Count;
    // The global has to be put back before the local store goes out of scope, or it would point at
    // a destroyed object for whatever runs next.
    DataMan = program;
    EXPECT_EQ(height, 396);
    EXPECT_EQ(images, 100);
}

TEST_F(MprPlaneHeight, TiesGiveTheAxialPlane)
{
    ASSERT_TRUE(loadVolume(smallVolume(5, 2.0, {1, 0, 0, 0, 1, 0}), 0));
    // Positions along x, y and z alike: only the plane decides the extent.
    for (int32_t k = 1; k <= 5; ++k) {
        // The loaded 2 mm positions are replaced by 0, 1, 2, 3 and 4 on all three axes. The extent
        // is then 4 mm whichever axis is taken, and a height worked out from the loaded spacing
        // would be 16 instead of 8.
        DataChange* change = store.HasDataChange(0, k);
        for (float& p : change->ImagePosition)
            p = static_cast<float>(k - 1);
    }
    const struct {
        float row[3];
        float column[3];
    } ties[] = {
        {{0.3f, 0.3f, 0.5f}, {0.2f, 0.2f, 0.5f}},     // |Sx| = |Sy| < |Sz|
        {{0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}},     // all three equal
    };
    for (const auto& tie : ties) {
        // Only image 1 gets the tied cosines. Added per axis, they are 0.5, 0.5 and 1.0 in the
        // first case and 1.0 three times in the second, so no axis is strictly the smallest.
        DataChange* first = store.HasDataChange(0, 1);
        for (int axis = 0; axis < 3; ++axis) {
            first->RowCosines[axis] = tie.row[axis];
            first->ColumnCosines[axis] = tie.column[axis];
        }
        int32_t plane = 0;
        EXPECT_EQ(engine->HeightFromSource(0, 1, &plane), 8);   // 4 mm / 0.5 mm
        EXPECT_EQ(plane, 60);
    }
}

TEST_F(MprPlaneHeight, ReconstructionAsksItsSource)
{
    ASSERT_TRUE(loadVolume(smallVolume(100, 2.0, {1, 0, 0, 0, 1, 0}), 0));
    allocate(4, 3);
    // The height asked for slot 4 must be that of the series it names here: 99 gaps of 2 mm over
    // 0.5 mm pixels.
    store.GetSerieBilder(4)->SourceSeries = 0;
    EXPECT_EQ(engine->HeightOfReconstruction(4, 1), 396);
}

// ------------------------------------------------------------ source volume

class MprVolume : public MprForm
{
protected:
    // Columns and rows differ so that swapping them would show. The spacings keep their defaults,
    // which the first test pins down: 19 gaps reach 38 mm, and 38 / 0.5 gives a height of 76.
    static ctstudy::VolumeSpec volumeSpec()
    {
        ctstudy::VolumeSpec spec;
        spec.Count = 20;
        spec.Columns = 64;
        spec.Rows = 48;
        return spec;
    }
    // Distance from the start of an image's memory block to its pixels, used to work out the
    // address the volume should hand out.
    int32_t offsetOf(HGLOBAL object) { return form->ImagingEntries.P_GetDOOffsetEx(object, nullptr); }
};

TEST_F(MprVolume, AddressesLieInTheLockedBlocksWhileTheVolumeLives)
{
    ctstudy::VolumeSpec spec = volumeSpec();
    spec.Slice = [](int32_t k, ctstudy::VolumeSlice& slice) {
        if (k == 2)
            slice.Slope = 0;               // reads 1
        // Rounding or flooring would give -1025, so the expected -1024 holds only for truncation.
        if (k == 3)
            slice.Intercept = -1024.7;     // truncated toward zero
    };
    ASSERT_TRUE(loadVolume(spec, 0));
    devodirtest::LogCapture log(QV_LOG_WARN);
    {
        // The volume lives in its own block so that it is destroyed before the lock counts are
        // read again below.
        const std::unique_ptr<MprSourceVolume> volume = engine->OpenSourceVolume(0);
        ASSERT_EQ(volume->Count, 20);
        EXPECT_EQ(volume->Columns, 64);
        EXPECT_EQ(volume->Rows, 48);
        EXPECT_EQ(volume->BytesPerSample, 2);
        EXPECT_FALSE(volume->SignedSamples);
        EXPECT_FLOAT_EQ(volume->PixelSpacing, 0.5f);
        EXPECT_FLOAT_EQ(volume->LastPosition[2], 38.0f);
        EXPECT_FLOAT_EQ(volume->RowDirection[0], 1.0f);
        EXPECT_FLOAT_EQ(volume->ColumnDirection[1], 1.0f);
        EXPECT_EQ(volume->Modality, "CT");
        EXPECT_EQ(volume->Plane, 60);
        EXPECT_EQ(volume->Height, 76);
        EXPECT_EQ(volume->MissingCount(), 0);
        for (int32_t k = 1; k <= 20; ++k) {
            SCOPED_TRACE("image " + std::to_string(k));
            HGLOBAL object = store.PeekHDO(0, k);
            ASSERT_TRUE(IsRealHdo(object));
            EXPECT_EQ(GlobalReadLockCount(object), 1u);
            // Locked only to learn the block's address and released at once, which leaves the
            // count at the volume's own single lock.
            const uint8_t* base = static_cast<const uint8_t*>(GlobalLockForReading(object));
            GlobalUnlockForReading(object);
            const MprSourceImage* image = volume->Image(k);
            ASSERT_NE(image, nullptr);
            EXPECT_TRUE(image->InMemory);
            EXPECT_EQ(image->Pixels, base + offsetOf(object));
            // The first sample is (row 0 + column 0 + k) mod 1024.
            EXPECT_EQ(*reinterpret_cast<const uint16_t*>(image->Pixels), k);
        }
        EXPECT_FLOAT_EQ(volume->Image(1)->Slope, 1.0f);
        EXPECT_EQ(volume->Image(1)->Intercept, -1024);
        EXPECT_FLOAT_EQ(volume->Image(2)->Slope, 1.0f);
        EXPECT_EQ(volume->Image(3)->Intercept, -1024);
    }
    for (int32_t k = 1; k <= 20; ++k)
        EXPECT_EQ(GlobalReadLockCount(store.PeekHDO(0, k)), 0u) << k;
    EXPECT_EQ(log.count("OpenSourceVolume"), 0u);
}

TEST_F(MprVolume, AnExceptionInsideThePassUnlocksEveryBlock)
{
    ASSERT_TRUE(loadVolume(volumeSpec(), 0));
    try {
        const std::unique_ptr<MprSourceVolume> volume = engine->OpenSourceVolume(0);
        // Shows that a lock was really held before the throw; without it, the zero counts at the
        // end would prove nothing.
        ASSERT_EQ(GlobalReadLockCount(store.PeekHDO(0, 7)), 1u);
        throw std::runtime_error("pass failed");
    } catch (const std::runtime_error&) {
    }
    for (int32_t k = 1; k <= 20; ++k)
        EXPECT_EQ(GlobalReadLockCount(store.PeekHDO(0, k)), 0u) << k;
}

TEST_F(MprVolume, ImagesThatCannotBeReadInPlaceAreNotInMemory)
{
    // Each odd image from 3 to 9 breaks one condition for reading samples straight from the block:
    // matching width, a single frame, uncompressed data, and byte order. Image 11 is cut short
    // after loading.
    ctstudy::VolumeSpec spec = volumeSpec();
    spec.Slice = [](int32_t k, ctstudy::VolumeSlice& slice) {
        if (k == 3)
            slice.Columns = 32;
        if (k == 5)
            slice.Frames = 2;
        if (k == 7)
            slice.Encoding = ctstudy::SliceEncoding::RleLossless;
        if (k == 9)
            slice.Encoding = ctstudy::SliceEncoding::BigEndianExplicit;
    };
    ASSERT_TRUE(loadVolume(spec, 0));
    // Image 11's block loses its last bytes.
    HGLOBAL shortened = store.PeekHDO(0, 11);
    ASSERT_TRUE(IsRealHdo(shortened));
    // Has to happen before the volume is opened, since the volume judges each block by the size it
    // finds then.
    ASSERT_NE(GlobalReAlloc(shortened, GlobalSize(shortened) - 10, 0), nullptr);

    devodirtest::LogCapture log(QV_LOG_WARN);
    const std::unique_ptr<MprSourceVolume> volume = engine->OpenSourceVolume(0);
    for (int32_t k = 1; k <= 20; ++k) {
        const bool unusable = k == 3 || k == 5 || k == 7 || k == 9 || k == 11;
        EXPECT_EQ(volume->Image(k)->InMemory, !unusable) << k;
        EXPECT_EQ(volume->Image(k)->Pixels == nullptr, unusable) << k;
        HGLOBAL object = store.PeekHDO(0, k);
        // A slot can hold a marker instead of a memory handle, and a marker has no lock count to
        // ask for.
        if (IsRealHdo(object)) {
            EXPECT_EQ(GlobalReadLockCount(object), unusable ? 0u : 1u) << k;
        }
    }
    EXPECT_EQ(volume->MissingCount(), 5);
    // The five unusable images share one warning that gives their number, not one warning each.
    EXPECT_EQ(log.count("OpenSourceVolume"), 1u) << log.text();
    EXPECT_EQ(log.count("5 of 20"), 1u) << log.text();
}

TEST_F(MprVolume, AnImageMovedOutComesBack)
{
    ASSERT_TRUE(loadVolume(volumeSpec(), 0));
    store.MemoryExtensionOn = [] { return true; };
    store.OutsourceImage(0, 4, 0);
    ASSERT_EQ(store.PeekHDO(0, 4), HdoMarker(HDO_OUTSOURCED));
    const std::unique_ptr<MprSourceVolume> volume = engine->OpenSourceVolume(0);
    // The handle is fetched again after opening because the slot held only the outsourced marker
    // until then. The returned image must be locked like the others and hold its own samples, the
    // first of which is 4 for image 4.
    HGLOBAL back = store.PeekHDO(0, 4);
    ASSERT_TRUE(IsRealHdo(back));
    EXPECT_TRUE(volume->Image(4)->InMemory);
    EXPECT_EQ(*reinterpret_cast<const uint16_t*>(volume->Image(4)->Pixels), 4);
    EXPECT_EQ(GlobalReadLockCount(back), 1u);
}

TEST_F(MprVolume, AnUnloadedSlotGivesAnEmptyVolumeAndCreatesNothing)
{
    ASSERT_TRUE(loadVolume(volumeSpec(), 0));
    const size_t entries = store.EntryCount();
    const std::unique_ptr<MprSourceVolume> volume = engine->OpenSourceVolume(6);
    // An unloaded slot yields an object with a Count of 0, not a null pointer, so a caller can
    // tell the case by the count.
    ASSERT_NE(volume, nullptr);
    EXPECT_EQ(volume->Count, 0);
    EXPECT_TRUE(volume->Images.empty());
    EXPECT_EQ(store.EntryCount(), entries);
    EXPECT_FALSE(store.HasSerieBilder(6));
}

} // namespace
