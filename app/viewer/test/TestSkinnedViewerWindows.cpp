// The movable viewer windows wear the skin, the fixed ones do not.

#include "ViewerTestSupport.h"

#include "SettingsGlobals.h"
#include "TFORM_MAIN.h"
#include "TVistaOptik.h"
#include "ViewerControllerCalls.h"

#include <gtest/gtest.h>

#include <memory>

using namespace viewertest;

namespace {

// Builds one viewer window with MoveableViewports off and a second with it on, and expects a skin
// on the second alone. The setting is assigned before each construction because the window is
// checked as built, with no later call to dress it.
TEST(SkinnedForms, MovableViewerWindowsWearTheSkin)
{
    application();
    const bool saved = MoveableViewports;
    auto frame = std::make_unique<QWidget>();
    frame->resize(1000, 800);

    MoveableViewports = false;
    auto* fixed = new TFORM_MAIN(frame.get(), NewViewerContext(), 0, 0, 400, 300, 1, 1);
    EXPECT_EQ(SkinOf(fixed), nullptr);

    MoveableViewports = true;
    auto* movable = new TFORM_MAIN(frame.get(), NewViewerContext(), 0, 0, 400, 300, 2, 1);
    ASSERT_NE(SkinOf(movable), nullptr);
    EXPECT_EQ(SkinOf(movable)->GlyphNumber(), 530);
    EXPECT_FALSE(SkinOf(movable)->Layered());
    MoveableViewports = saved;
}

} // namespace
