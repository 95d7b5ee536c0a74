// A window drag re-windows the values the imaging library decoded once: on a
// real CT file and on a multi-frame file every move's display bitmap equals
// a render of the image's bytes decoded afresh with the same window, and the
// kept decoded image lives exactly as long as the drag.

#include "BitmapsTestSupport.h"
#include "DragTestSupport.h"

#include <string>
#include <vector>

namespace {

using bitmapstest::freshRender;
using bitmapstest::pictureOf;

class WindowDragDecodedFrames : public dragtest::RealImageDrag
{
protected:
    WindowDragDecodedFrames() : RealImageDrag(viewertest::FixtureContext::Own) {}

    // Drags the window over the tile; after every move that applies a window
    // the shown frame's bitmap equals a fresh render of that window.
    void dragAndCompare(int32_t frame, bool keptImage)
    {
        TFORM_MAIN* viewer = makeViewer();
        ASSERT_TRUE(store.GetLeadBitmap(Slot, 1, frame)->IsAllocated());
        const QPoint start(256, 256);
        press(viewer, start);
        drag(viewer, start);
        const std::vector<QPoint> moves{{356, 256}, {356, 356}, {156, 300}, {200, 150}, {480, 60}};
        std::pair<int32_t, int32_t> previous = window(1);
        for (const QPoint& at : moves) {
            SCOPED_TRACE(testing::Message() << "at " << at.x() << "," << at.y());
            drag(viewer, at);
            ASSERT_TRUE(viewer->WindowDrag);
            EXPECT_NE(window(1), previous);
            previous = window(1);
            EXPECT_EQ(pictureOf(*store.GetLeadBitmap(Slot, 1, frame)),
                      pictureOf(freshRender(form->ImagingEntries, store, Slot, 1, frame)))
                << window(1).first << "/" << window(1).second;
            EXPECT_EQ(change(1).KeptImage != nullptr, keptImage);
        }
        release(viewer, moves.back());
        hover(viewer, moves.back());
        EXPECT_FALSE(viewer->WindowDrag);
        EXPECT_EQ(change(1).KeptImage, nullptr);
        // The final full-quality application shows the same window.
        EXPECT_EQ(pictureOf(*store.GetLeadBitmap(Slot, 1, frame)),
                  pictureOf(freshRender(form->ImagingEntries, store, Slot, 1, frame)));
    }
};

TEST_F(WindowDragDecodedFrames, EveryMoveOnARealCtEqualsAFreshRender)
{
    readFile(devodirtest::pydicomFile("CT_small.dcm").string());
    form->SetImageWindowValues(Slot, 1, 400, 40);
    dragAndCompare(0, true);
}

TEST_F(WindowDragDecodedFrames, EveryMoveOnAFrameOfAMultiFrameFileEqualsAFreshRender)
{
    std::vector<std::vector<uint8_t>> frames;
    for (int32_t f = 0; f < 3; ++f)
        frames.push_back(bitmapstest::distinctFrame(64, 48, f));
    readFile(bitmapstest::writeFrames(folder, "frames.dcm", 64, 48, frames));
    ASSERT_EQ(change(1).FrameCount, 3);
    change(1).CurrentFrame.store(1);
    dragAndCompare(1, false);
}

} // namespace
