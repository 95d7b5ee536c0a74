// Replaying stored orientation on every frame of an image, and taking over
// image 1's orientation and inversion in a series that shares its changes:
// every frame is turned exactly once and the size exchanged once per image.

#include "RenderFormTestSupport.h"
#include "StoredOrientation.h"

namespace {

using Op = OrientationOperation;

// Compares the frames of loaded series, after stored changes were applied, with a reference
// pattern that was turned or mirrored separately. The tests put an orientation into an image's
// DataChange, which leaves the bitmaps as they are, and then call ApplyStoredTransforms for the
// image itself or ApplySeriesChangesToImage to take over image 1's changes. Pixels and
// DisplayWidth and DisplayHeight are checked apart, because each frame has its own bitmap while
// the size belongs to the image. The pattern is 6 x 4, so a quarter turn shows in the size as 4 x
// 6.
QImage patternPicture(int32_t width, int32_t height)
{
    BITMAPHANDLE bitmap;
    rendertest::fillPattern(bitmap, width, height);
    return rendertest::painted(bitmap);
}

class StoredTransforms : public RenderFormFixture, public ::testing::WithParamInterface<int32_t>
{};

} // namespace

TEST_P(StoredTransforms, EveryFrameTurnedOnceAndTheSizeExchangedOnce)
{
    const int32_t frames = GetParam();
    loadSeries(2, 1, frames, 6, 4);
    // Changes the stored values alone; the frames stay in file orientation until the next call.
    PermuteOrientation(store.HasDataChange(2, 1)->Orientation, Op::TurnPlus90);
    form->ApplyStoredTransforms(2, 1, false);
    const QImage expected = rendertest::turnClockwise(patternPicture(6, 4));
    for (int32_t f = 0; f < frames; ++f)
        EXPECT_EQ(expected, rendertest::painted(*store.GetLeadBitmap(2, 1, f))) << "frame " << f;
    const tagData* header = store.GetDataStruct(2, 1);
    EXPECT_EQ(4, header->DisplayWidth);
    EXPECT_EQ(6, header->DisplayHeight);
}

// The even count matters most: were the size exchanged once per frame, two frames would end at 6 x
// 4 again, while one or three would still look right.
INSTANTIATE_TEST_SUITE_P(FrameCounts, StoredTransforms, ::testing::Values(1, 2, 3));

TEST_F(RenderFormFixture, StoredTransformsKeepSizeAndExclusions)
{
    loadSeries(2, 3, 2, 6, 4);
    for (int32_t i = 1; i <= 3; ++i)
        PermuteOrientation(store.HasDataChange(2, i)->Orientation, Op::TurnMinus90);

    // With true as the last argument the pixels are turned but the header keeps its size, so the
    // bitmap is 4 wide while DisplayWidth stays at 6.
    form->ApplyStoredTransforms(2, 1, true);
    EXPECT_EQ(4, store.GetLeadBitmap(2, 1, 0)->Width);
    EXPECT_EQ(6, store.GetDataStruct(2, 1)->DisplayWidth);   // kept

    // 24-bit images and images with control flag bit 2 are left alone.
    store.GetControlStruct(2, 2)->BitDepth = 24;
    store.GetControlStruct(2, 3)->ConvertOptions = 64 | 4;
    for (int32_t i = 2; i <= 3; ++i) {
        form->ApplyStoredTransforms(2, i, false);
        // Looks at the second frame; the stored turn of -90 must not have reached it.
        EXPECT_EQ(patternPicture(6, 4), rendertest::painted(*store.GetLeadBitmap(2, i, 1)));
        EXPECT_EQ(6, store.GetDataStruct(2, i)->DisplayWidth);
    }
}

TEST_F(RenderFormFixture, StoredTransformsWithoutBuiltFramesExchangeNothing)
{
    loadSeries(2, 1, 2, 6, 4);
    for (int32_t f = 0; f < 2; ++f)
        L_FreeBitmap(store.GetLeadBitmap(2, 1, f));
    // The quarter turn is stored, but with both bitmaps freed there are no pixels to turn, so
    // exchanging the size would leave it at odds with frames built later.
    PermuteOrientation(store.HasDataChange(2, 1)->Orientation, Op::TurnPlus90);
    form->ApplyStoredTransforms(2, 1, false);
    EXPECT_EQ(6, store.GetDataStruct(2, 1)->DisplayWidth);
    EXPECT_EQ(4, store.GetDataStruct(2, 1)->DisplayHeight);
}

// Image 2 of a shared series with 2 frames, image 1 turned +90.
class SharedSeries : public RenderFormFixture
{
protected:
    SharedSeries()
    {
        loadSeries(2, 2, 2, 6, 4);
        store.GetSerieBilder(2)->ShareChanges = true;
        // Image 1 gets the turn in its stored values while its own bitmaps remain unturned; image
        // 2 still has the values it was loaded with.
        PermuteOrientation(store.HasDataChange(2, 1)->Orientation, Op::TurnPlus90);
    }
    void expectImage2Turned(const QImage& expected)
    {
        for (int32_t f = 0; f < 2; ++f)
            EXPECT_EQ(expected, rendertest::painted(*store.GetLeadBitmap(2, 2, f))) << "frame " << f;
    }
};

TEST_F(SharedSeries, ImageTwoTakesImageOnesTurnOnceForEveryFrame)
{
    form->ApplySeriesChangesToImage(2, 2);
    const DataChange* change = store.HasDataChange(2, 2);
    // The values are used from index 1 to 8; entry 0 is a filler and is not compared.
    for (int i = 1; i <= 8; ++i)
        EXPECT_EQ(store.HasDataChange(2, 1)->Orientation[i], change->Orientation[i]);
    const QImage expected = rendertest::turnClockwise(patternPicture(6, 4));
    expectImage2Turned(expected);
    EXPECT_EQ(4, store.GetDataStruct(2, 2)->DisplayWidth);
    EXPECT_EQ(6, store.GetDataStruct(2, 2)->DisplayHeight);

    // The display step calls it again after every further frame it builds:
    // nothing is turned or exchanged twice.
    form->ApplySeriesChangesToImage(2, 2);
    form->ApplySeriesChangesToImage(2, 2);
    expectImage2Turned(expected);
    EXPECT_EQ(4, store.GetDataStruct(2, 2)->DisplayWidth);
    EXPECT_EQ(6, store.GetDataStruct(2, 2)->DisplayHeight);
}

TEST_F(SharedSeries, FramesBuiltOneByOneEndTurnedOnce)
{
    // Frame 0 built (frame 1 not yet): turned with the series' change.
    L_FreeBitmap(store.GetLeadBitmap(2, 2, 1));
    // Image 2 has no turn of its own yet, so this changes nothing in frame 0. The following call
    // turns the frame and stores image 1's values for image 2.
    form->ApplyStoredOrientation(2, 2, 0);
    form->ApplySeriesChangesToImage(2, 2);
    // Frame 1 built later in file orientation, turned by the image's values.
    rendertest::fillPattern(*store.GetLeadBitmap(2, 2, 1), 6, 4);
    form->ApplyStoredOrientation(2, 2, 1);
    // Image 2's values now equal those of image 1, so this call must find nothing left to do;
    // otherwise frame 1, turned just above, would be turned a second time.
    form->ApplySeriesChangesToImage(2, 2);
    expectImage2Turned(rendertest::turnClockwise(patternPicture(6, 4)));
    EXPECT_EQ(4, store.GetDataStruct(2, 2)->DisplayWidth);
    EXPECT_EQ(6, store.GetDataStruct(2, 2)->DisplayHeight);
}

TEST_F(SharedSeries, AnImageTurnedOnItsOwnIsBroughtToImageOnesOrientation)
{
    // Image 2 was turned -90 by itself (bitmaps and size with it).
    DataChange* change = store.HasDataChange(2, 2);
    PermuteOrientation(change->Orientation, Op::TurnMinus90);
    form->ApplyStoredTransforms(2, 2, false);
    ASSERT_EQ(4, store.GetDataStruct(2, 2)->DisplayWidth);
    // From -90 to +90 is half a turn. The frames must receive that difference and not a further
    // +90, which would bring them back to file orientation.
    form->ApplySeriesChangesToImage(2, 2);
    expectImage2Turned(rendertest::turnClockwise(patternPicture(6, 4)));
    // Both are quarter turns: the size stays exchanged.
    EXPECT_EQ(4, store.GetDataStruct(2, 2)->DisplayWidth);
    EXPECT_EQ(6, store.GetDataStruct(2, 2)->DisplayHeight);

    // Image 1 mirrored instead: a quarter turn undone, size exchanged back.
    OrientationValues mirrored = {0, 1, 2, 3, 4, 5, 6, 7, 8};
    PermuteOrientation(mirrored, Op::Flip);
    std::copy(std::begin(mirrored), std::end(mirrored), std::begin(store.HasDataChange(2, 1)->Orientation));
    form->ApplySeriesChangesToImage(2, 2);
    expectImage2Turned(rendertest::mirrorLeftRight(patternPicture(6, 4)));
    EXPECT_EQ(6, store.GetDataStruct(2, 2)->DisplayWidth);
    EXPECT_EQ(4, store.GetDataStruct(2, 2)->DisplayHeight);
}

TEST_F(SharedSeries, InversionIsTakenOverOnce)
{
    store.HasDataChange(2, 1)->Inverted = true;
    form->ApplySeriesChangesToImage(2, 2);
    // Inverting twice would restore the original greys, so a repeated call that inverted again
    // would show up in the comparison.
    form->ApplySeriesChangesToImage(2, 2);
    EXPECT_TRUE(store.HasDataChange(2, 2)->Inverted);
    BITMAPHANDLE expected;
    rendertest::fillPattern(expected, 6, 4);
    // The expected picture is made on a bitmap of its own, with the turn first and the inversion
    // after it.
    ApplyOrientationOperation(&expected, Op::TurnPlus90);
    L_InvertBitmap(&expected);
    expectImage2Turned(rendertest::painted(expected));

    // An image inverted already is not inverted again.
    loadSeries(4, 2, 1, 6, 4);
    store.GetSerieBilder(4)->ShareChanges = true;
    store.HasDataChange(4, 1)->Inverted = true;
    store.HasDataChange(4, 2)->Inverted = true;
    // The bitmap is inverted by hand to match the flag set above; the picture to compare with is
    // taken after this step.
    L_InvertBitmap(store.GetLeadBitmap(4, 2, 0));
    const QImage before = rendertest::painted(*store.GetLeadBitmap(4, 2, 0));
    form->ApplySeriesChangesToImage(4, 2);
    EXPECT_EQ(before, rendertest::painted(*store.GetLeadBitmap(4, 2, 0)));
}

TEST_F(SharedSeries, NothingWithoutShareChangesAndNothingForImageOne)
{
    store.GetSerieBilder(2)->ShareChanges = false;
    store.HasDataChange(2, 1)->Inverted = true;
    form->ApplySeriesChangesToImage(2, 2);
    EXPECT_EQ(patternPicture(6, 4), rendertest::painted(*store.GetLeadBitmap(2, 2, 0)));
    // Entry 1 still holding 1 means that the stored orientation was not changed either.
    EXPECT_EQ(1, store.HasDataChange(2, 2)->Orientation[1]);
    EXPECT_FALSE(store.HasDataChange(2, 2)->Inverted);

    store.GetSerieBilder(2)->ShareChanges = true;
    const QImage image1 = rendertest::painted(*store.GetLeadBitmap(2, 1, 0));
    // Image 1 is the source of the shared changes. Its pending turn and inversion must not be
    // carried out on its own bitmap by this call.
    form->ApplySeriesChangesToImage(2, 1);
    EXPECT_EQ(image1, rendertest::painted(*store.GetLeadBitmap(2, 1, 0)));
    // No check follows these two calls; the test asks just that they return.
    form->ApplySeriesChangesToImage(2, 3);   // not loaded
    form->ApplySeriesChangesToImage(6, 2);   // series not loaded
}

TEST_F(SharedSeries, A24BitImageKeepsItsOwnOrientation)
{
    store.GetControlStruct(2, 2)->BitDepth = 24;
    form->ApplySeriesChangesToImage(2, 2);
    // Entries 1 and 2 keep their own index, so a 24-bit image refuses the turn in its stored
    // values as well as in its pixels and size.
    EXPECT_EQ(1, store.HasDataChange(2, 2)->Orientation[1]);
    EXPECT_EQ(2, store.HasDataChange(2, 2)->Orientation[2]);
    EXPECT_EQ(patternPicture(6, 4), rendertest::painted(*store.GetLeadBitmap(2, 2, 0)));
    EXPECT_EQ(6, store.GetDataStruct(2, 2)->DisplayWidth);
}
