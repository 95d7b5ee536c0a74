// The small viewer popups: the palette editor on the selected viewport of
// real CT slices, the smoothing popup, the print status window and the empty
// test window.

#include "FloatingTestSupport.h"

#include "KVTestFrom.h"
#include "PopupControls.h"
#include "TCustomPal.h"
#include "TPrintStat.h"
#include "TSmoothForm.h"
#include "TzGauge.h"
#include "VclControls.h"

#include <QSlider>
#include <QTimer>

namespace {

using floatingtest::FloatingWindows;
using viewertest::ScopedGlobal;

// Works the small popups through their own controls and checks what arrives in the viewer windows.
// In the palette editor a changed control writes to the selected viewport, while SyncPaletteForm
// goes the other way and fills the controls from a viewport. The smoothing popup stores a global
// threshold and switches smoothing on for the viewers shown. Both fixtures read slices before they
// build their popup, and the palette fixture also places and selects a viewer. The print status
// and test windows are checked for layout alone.
class PaletteEditor : public FloatingWindows
{
protected:
    PaletteEditor()
    {
        readSlices(4, 0);
        viewer = placeViewer(0, 0, 0, QPoint(100, 100));
        form->ViewerGrid->SelectViewport(viewer, nullptr, false, true);
        editor = std::make_unique<TCustomPal>(nullptr);
        CustomPal = editor.get();
        editor->Show();
    }
    // The body of a destructor runs before the members are destroyed, so the global pointer is
    // cleared while the editor still exists and never dangles.
    ~PaletteEditor() override { CustomPal = nullptr; }

    TFORM_MAIN* viewer = nullptr;
    std::unique_ptr<TCustomPal> editor;
};

TEST_F(PaletteEditor, StartsWithItsColoursAndBand)
{
    EXPECT_EQ(editor->zcColorComboBox2->Selected(), 13495295u);
    EXPECT_EQ(editor->zcColorComboBox3->Selected(), 16777215u);
    EXPECT_EQ(editor->zcColorComboBox4->Selected(), 255u);
    EXPECT_EQ(editor->colWidth->value(), 12);
    EXPECT_EQ(editor->colPos->value(), 100);
    EXPECT_EQ(editor->colWidth->maximum(), 150);
    EXPECT_EQ(editor->colPos->maximum(), 230);
    // Until this box is ticked the viewport goes on using the palette of its bitmap.
    EXPECT_FALSE(editor->cbCustomPal->Checked());
    EXPECT_EQ(editor->size(), QSize(319, 358));
    // The rounded top lets what lies below show at the corners.
    const QRegion mask = editor->mask();
    EXPECT_FALSE(mask.contains(QPoint(0, 0)));
    EXPECT_FALSE(mask.contains(QPoint(editor->width() - 1, 0)));
    // The corner is cut by less than 10 pixels along the diagonal, so a point at (10, 10) already
    // belongs to the window.
    EXPECT_TRUE(mask.contains(QPoint(10, 10)));
    EXPECT_TRUE(mask.contains(QPoint(editor->width() / 2, editor->height() - 1)));
}

TEST_F(PaletteEditor, WidthAndPositionAloneMoveTheBandOfTheSelectedViewport)
{
    editor->cbCustomPal->SetChecked(true);
    editor->cbShowMark->SetChecked(true);
    EXPECT_FALSE(viewer->PaletteFromBitmap);
    EXPECT_TRUE(viewer->PaletteHighlightOn);
    // Ticking the boxes also hands over the colours and the band the editor started with, though
    // none of those controls was touched.
    EXPECT_EQ(viewer->PaletteColor2, 13495295u);
    EXPECT_EQ(viewer->HighlightColor, 255u);
    EXPECT_EQ(viewer->HighlightStart, 100u);
    EXPECT_EQ(viewer->HighlightLength, 12u);

    editor->colWidth->setValue(40);
    EXPECT_EQ(viewer->HighlightLength, 40u);
    EXPECT_EQ(viewer->HighlightStart, 100u);
    // The band of the viewer palette (red, so no green) now reaches its peak
    // 40 entries on.
    auto green = [&](int i) { return viewer->MakePalette()->Entries[static_cast<size_t>(i)].rgbGreen; };
    // The band covers entries 100 to 139, as 100 + 40 - 1 = 139. Its last entry has the pure
    // highlight colour, red without green, while entry 120 on the way there still holds some
    // green.
    EXPECT_EQ(green(139), 0);
    EXPECT_GT(green(120), 0);

    editor->colPos->setValue(50);
    EXPECT_EQ(viewer->HighlightStart, 50u);
    EXPECT_EQ(viewer->HighlightLength, 40u);
    // Moving the start to 50 keeps the length, so the peak is now at 50 + 40 - 1 = 89 and entry
    // 139 has its green back.
    EXPECT_EQ(green(89), 0);
    EXPECT_GT(green(139), 0);

    // Back to the bitmap's palette; the chosen colours stay.
    editor->cbCustomPal->SetChecked(false);
    EXPECT_TRUE(viewer->PaletteFromBitmap);
    EXPECT_EQ(viewer->PaletteColor2, 13495295u);
    EXPECT_EQ(viewer->HighlightLength, 40u);
}

TEST_F(PaletteEditor, FillingFromAViewportWritesNothingBack)
{
    TFORM_MAIN* other = placeViewer(0, 1, 0, QPoint(600, 100));
    other->PaletteFromBitmap = false;
    other->PaletteHighlightOn = true;
    other->PaletteColor1 = 0x102030;
    other->HighlightColor = 0x00FF00;
    other->HighlightStart = 7;
    other->HighlightLength = 3;
    // Filling the editor sets the same sliders whose changes reach the selected viewport in the
    // test above. The old values are kept here to show that none of the other viewport's values
    // got through.
    const uint32_t start = viewer->HighlightStart;
    const uint32_t length = viewer->HighlightLength;
    form->ViewerGrid->SyncPaletteForm(other);
    EXPECT_TRUE(editor->cbCustomPal->Checked());
    EXPECT_TRUE(editor->cbShowMark->Checked());
    EXPECT_EQ(editor->zcColorComboBox1->Selected(), 0x102030u);
    EXPECT_EQ(editor->colPos->value(), 7);
    EXPECT_EQ(editor->colWidth->value(), 3);
    // The flag must be down again once the filling is over.
    EXPECT_FALSE(editor->Loading);
    // The selected viewport kept its own values.
    EXPECT_TRUE(viewer->PaletteFromBitmap);
    EXPECT_FALSE(viewer->PaletteHighlightOn);
    EXPECT_EQ(viewer->HighlightStart, start);
    EXPECT_EQ(viewer->HighlightLength, length);
    EXPECT_EQ(viewer->HighlightColor, 255u);
}

TEST_F(PaletteEditor, NothingChangesWithoutAShownSelectedViewport)
{
    // The viewport stays selected but is hidden, and that alone must keep the slider from reaching
    // it.
    viewer->Hide();
    editor->colWidth->setValue(80);
    EXPECT_NE(viewer->HighlightLength, 80u);
}

class SmoothingPopup : public FloatingWindows
{
protected:
    SmoothingPopup()
    {
        readSlices(2, 0);
        popup = std::make_unique<TSmoothForm>(nullptr, form->Context.Viewers);
    }
    std::unique_ptr<TSmoothForm> popup;
    // Members are initialised before the constructor's body runs, so the threshold is already 0
    // when the popup is built.
    ScopedGlobal<float> threshold{SmoothingThreshold, 0.0f};
};

TEST_F(SmoothingPopup, SaveStoresTheLeadingNumberAndRepaintsSmoothly)
{
    // Reading stops at the first character that does not belong to the number: a comma ends it, so
    // "150,5" gives 150, while a leading blank is skipped. Text without a number stores 0 and does
    // not keep the value of the previous row.
    const std::vector<std::pair<TQVString, float>> cases = {
        {"150,5", 150.0f}, {"abc", 0.0f}, {"200", 200.0f}, {"12.5%", 12.5f}, {"", 0.0f}, {" 75", 75.0f},
    };
    TFORM_MAIN* shown = placeViewer(0, 0, 0, QPoint(100, 100));
    TFORM_MAIN* hidden = placeViewer(1, 0, 0, QPoint(100, 100));
    hidden->Hide();
    for (const auto& [text, expected] : cases) {
        // Saving closes the popup, so it is shown again for each text, and both Smooth flags are
        // cleared so that every pass has to set the right one anew.
        popup->Show();
        shown->Smooth = false;
        hidden->Smooth = false;
        popup->edSmoothFak->SetText(text);
        popup->zColorBtn19Click();
        EXPECT_FLOAT_EQ(SmoothingThreshold, expected) << text;
        EXPECT_TRUE(shown->Smooth);
        EXPECT_FALSE(hidden->Smooth);
        EXPECT_FALSE(popup->isVisible());
    }
}

TEST_F(SmoothingPopup, StaysOpaqueThroughACaptionDrag)
{
    EXPECT_EQ(popup->size(), QSize(278, 143));
    // The field starts with 200 although the fixture has set the threshold to 0.
    EXPECT_EQ(popup->edSmoothFak->Text(), "200");
    EXPECT_FALSE(popup->mask().contains(QPoint(0, 0)));
    popup->move(300, 300);
    popup->Show();
    run();
    const QPoint origin = popup->pos();
    // Starts at 0 so that the check for full opacity fails if the timer never fires during the
    // drag.
    double during = 0.0;
    // The drag runs inside Label6MouseDown, so its remaining events have to be queued beforehand.
    // The timer fires during that call, reads the opacity, then sends the move and the release
    // that ends the drag.
    QTimer::singleShot(0, popup.get(), [&] {
        during = popup->windowOpacity();
        QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), QPointF(330, 320), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(popup.get(), &move);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(330, 320), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(popup.get(), &release);
    });
    popup->Label6MouseDown(QPoint(310, 305));
    EXPECT_EQ(during, 1.0);
    EXPECT_EQ(popup->windowOpacity(), 1.0);
    // The window follows the global mouse position: from (310, 305) to (330, 320) is 20 right and
    // 15 down. The local position in the events plays no part.
    EXPECT_EQ(popup->pos(), origin + QPoint(20, 15));
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    popup->zColorBtn1Click();
    EXPECT_FALSE(popup->isVisible());
}

TEST_F(SmoothingPopup, PrintStatusAndTestWindowsHaveTheirLayout)
{
    TPrintStat status(nullptr);
    EXPECT_EQ(status.size(), QSize(414, 130));
    EXPECT_EQ(status.GAU_COMPL->ShownCaption(), "0%");
    EXPECT_EQ(status.GAU_COMPL->Color(), ColourOfRef(10982219));
    EXPECT_EQ(status.GAU_COMPL->BarColor(), QColor(Qt::white));
    EXPECT_EQ(status.lbPrintStatus->text(), QString("Druck Fortschritt:"));
    EXPECT_NE(status.Skin, nullptr);

    KVTestFrom test(nullptr);
    EXPECT_EQ(test.size(), QSize(805, 579));
    EXPECT_EQ(test.Caption(), "VTestFrom");
    EXPECT_FALSE(test.BorderNone());
    EXPECT_TRUE(test.findChildren<QWidget*>().isEmpty());
}

} // namespace
