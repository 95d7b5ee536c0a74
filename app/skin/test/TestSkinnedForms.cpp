// The forms already built that wear the skin: the image password dialog and
// the movable viewer windows.

#include "SkinTestSupport.h"

#include "SettingsGlobals.h"
#include "TEncDiag.h"
#include "TFORM_MAIN.h"
#include "TImage.h"
#include "TPanel.h"
#include "TVistaOptik.h"
#include "VclControls.h"

#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>

using namespace skintest;

namespace {

TEST(SkinnedForms, ThePasswordDialogThemesItsPanelButtonsAndKeyField)
{
    application();
    devodirtest::TempFolder config("devodir-skin-encdiag");
    devodirtest::ScopedEnv configEnv("KV_CFG_PATH", config.path());
    TEncDiag dialog;
    TVistaOptik* skin = SkinOf(&dialog);
    ASSERT_NE(skin, nullptr);
    ASSERT_NE(skin->CaptionImage(), nullptr);
    // The caption lies over the panel.
    EXPECT_GT(dialog.children().indexOf(skin->CaptionImage()), dialog.children().indexOf(dialog.BACKGROUND));
    EXPECT_NE(dialog.BACKGROUND->findChild<TImage*>(SkinPanelImageName), nullptr);
    EXPECT_EQ(dialog.BACKGROUND->Color(), ThemeColor);
    EXPECT_EQ(dialog.zColorBtn1->palette().color(QPalette::Button), ThemeColor);
    EXPECT_EQ(dialog.zColorBtn2->palette().color(QPalette::Button), ThemeColor);
    EXPECT_EQ(dialog.edKey->palette().color(QPalette::Base), ThemeColor);
}

TEST(SkinnedForms, MovableViewerWindowsWearTheSkin)
{
    application();
    const bool saved = MoveableViewports;
    auto frame = std::make_unique<QWidget>();
    frame->resize(1000, 800);

    MoveableViewports = false;
    auto* fixed = new TFORM_MAIN(frame.get(), 0, 0, 400, 300, 1, 1);
    EXPECT_EQ(SkinOf(fixed), nullptr);

    MoveableViewports = true;
    auto* movable = new TFORM_MAIN(frame.get(), 0, 0, 400, 300, 2, 1);
    ASSERT_NE(SkinOf(movable), nullptr);
    EXPECT_EQ(SkinOf(movable)->GlyphNumber(), 530);
    EXPECT_FALSE(SkinOf(movable)->Layered());
    MoveableViewports = saved;
}

} // namespace
