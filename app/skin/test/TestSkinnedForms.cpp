// The forms already built that wear the skin: the image password dialog and
// the movable viewer windows.

#include "SkinTestSupport.h"
#include "ReviewPictures.h"

#include "SettingsGlobals.h"
#include "TEncDiag.h"
#include "TFORM_MAIN.h"
#include "TImage.h"
#include "TPanel.h"
#include "TVistaOptik.h"
#include "VclControls.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>

using namespace skintest;

namespace {

TEST(SkinnedForms, ThePasswordDialogThemesItsPanelButtonsAndKeyField)
{
    application();
    // The folder and the variable come before the dialog, so that the dialog is built with
    // KV_CFG_PATH already pointing there. They go in reverse order: dialog, variable, folder.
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
    // Below the caption, its controls inside.
    EXPECT_EQ(dialog.BACKGROUND->geometry(), QRect(0, 32, 480, 158));
    for (QWidget* control : {static_cast<QWidget*>(dialog.zColorBtn1), static_cast<QWidget*>(dialog.edKey)})
        EXPECT_TRUE(dialog.BACKGROUND->rect().contains(control->geometry())) << control->objectName().toStdString();
    // Every text can be read whole: the message within its lines, the
    // button captions within their buttons.
    const QFontMetrics message(dialog.Label2->font());
    // The text is wrapped at the label's width in a box 1000 high, so the measured height is what
    // the text needs and is not limited by the label.
    EXPECT_LE(message.boundingRect(QRect(0, 0, dialog.Label2->width(), 1000), Qt::TextWordWrap, dialog.Label2->text())
                  .height(),
              dialog.Label2->height());
    for (QPushButton* button : {dialog.zColorBtn1, dialog.zColorBtn2})
        EXPECT_LT(QFontMetrics(button->font()).horizontalAdvance(button->text()), button->width() - 8)
            << button->objectName().toStdString();
    EXPECT_LE(dialog.zColorBtn2->geometry().bottom(), dialog.BACKGROUND->height());
    // Kept for review in <build>/screenshots.
    dialog.resize(480, 190);
    dialog.grab().toImage().save(
        QString::fromStdString(devodirtest::ReviewPicturePath("skin-password-dialog.png")), "PNG");
}

TEST(SkinnedForms, MovableViewerWindowsWearTheSkin)
{
    application();
    const bool saved = MoveableViewports;
    // The frame is the parent of both viewer windows and deletes them with itself.
    auto frame = std::make_unique<QWidget>();
    frame->resize(1000, 800);

    // Set before each window is made, since the skin is looked for straight after construction:
    // none with the setting off, one with it on.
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
