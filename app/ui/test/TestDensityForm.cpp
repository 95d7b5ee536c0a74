// The point density readout window: its look, its labels and its place above
// the viewer frames.

#include "FormLayoutCheck.h"
#include "TestMonitorSetupSupport.h"

#include "DevodirTestSupport.h"
#include "TDensityForm.h"
#include "TNEWDATAFORM.h"
#include "WinWidgetWindow.h"
#include "WinWindows.h"

#include <QLabel>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

TEST(DensityForm, ABorderlessWindowWithItsCaptionsAndRightAlignedValuesStartingNA)
{
    setuptest::application();
    TDensityForm form(nullptr);
    EXPECT_TRUE(form.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(QSize(403, 276), form.size());
    EXPECT_EQ(TQVString("Dichte Messung (Punkt)"), form.Caption());
    // Construction alone must not show the window.
    EXPECT_FALSE(form.isVisible());

    const std::vector<std::pair<QLabel*, const char*>> captions = {
        {form.Label1, "Viewport X:"}, {form.Label2, "Viewport Y:"}, {form.Label3, "Bitmap X:"},
        {form.Label4, "Bitmap Y:"},   {form.Label5, "Dichte:"},
    };
    // Runs parallel to captions: entry i is the value label of caption i, so a new row needs an
    // entry at the same place in both lists.
    const std::vector<std::pair<QLabel*, const char*>> values = {
        {form.labViewportX, "labViewportX"}, {form.labViewportY, "labViewportY"}, {form.labBitmapX, "labBitmapX"},
        {form.labBitmapY, "labBitmapY"},     {form.labDensity, "labDensity"},
    };
    for (size_t i = 0; i < captions.size(); ++i) {
        QLabel* caption = captions[i].first;
        QLabel* value = values[i].first;
        ASSERT_NE(caption, nullptr);
        ASSERT_NE(value, nullptr);
        // Names the row in a failure message, since the checks below are the same for each one.
        SCOPED_TRACE(values[i].second);
        EXPECT_EQ(QString(captions[i].second), caption->text());
        EXPECT_EQ(QString("N/A"), value->text());
        EXPECT_EQ(QString(values[i].second), value->objectName());
        EXPECT_TRUE(value->alignment() & Qt::AlignRight);
        EXPECT_FALSE(value->autoFillBackground());
        // The value sits right of its caption on the same row, inside the window.
        EXPECT_EQ(caption->geometry().top(), value->geometry().top());
        EXPECT_GT(value->geometry().left(), caption->geometry().right());
        EXPECT_TRUE(form.rect().contains(value->geometry()));
    }
}

// At the program's font size the skin's caption is 32 pixels high: every row
// stands below it, whole, the first one too.
TEST(DensityForm, AtTheProgramsFontSizeEveryRowStandsWholeBelowTheCaption)
{
    setuptest::application();
    // Must come before the form, which takes its font size and caption height while it is
    // constructed. Being declared first, it also restores the old size only after the form is
    // gone.
    const uitest::ProgramFontSize size(14);
    ASSERT_EQ(SkinTitleSize, 32);
    TDensityForm form(nullptr);
    EXPECT_EQ(QSize(403, 276), form.size());
    // Comparing with an empty list, rather than testing for emptiness, makes a failure print each
    // fault.
    EXPECT_EQ(uitest::LayoutFaults(form, SkinTitleSize), std::vector<std::string>{});
    EXPECT_GE(form.Label1->geometry().top(), SkinTitleSize);
}

TEST(DensityForm, ShownUnderAViewerFrameItIsLiftedAboveIt)
{
    // Declared before the form, so the viewer frame exists until the form has been destroyed.
    setuptest::ViewerFrameStage stage;
    const HWND frame = stage.frame;

    TDensityForm form(nullptr);
    // The native handle must exist before the first show, because the stacking order is compared
    // while the form is still hidden.
    ASSERT_NE(form.Handle(), nullptr);
    EXPECT_EQ(TQVString("TDensityForm"), GetWindowClassName(form.Handle()));
    BringWindowToTop(frame);
    setuptest::settleWithSentMessages();
    // A smaller place is nearer the top. The frame is raised first and this asserts that it really
    // lies above, so the check after Show proves a change and not a lucky starting order.
    ASSERT_LT(setuptest::zPlace(frame), setuptest::zPlace(form.Handle()));

    form.Show();
    // Lets the window messages caused by Show run before the order is read again.
    setuptest::settleWithSentMessages();
    EXPECT_LT(setuptest::zPlace(form.Handle()), setuptest::zPlace(frame));
    form.Hide();
    setuptest::settleWithSentMessages();
}

} // namespace

// A reading shows its numbers, -1 HU included; none shows a dash for the
// three probe values.
TEST(DensityForm, AReadingShowsItsNumbersAndNoReadingADash)
{
    TDensityForm form(nullptr);
    // The UTF-8 bytes of an en dash, not of a hyphen or a minus sign.
    const QString none = QString::fromUtf8("\xe2\x80\x93");
    struct Case {
        // A missing reading is an empty optional and not a special number, because -1 is a density
        // that can really be measured.
        std::optional<DensityReading> Reading;
        QString BitmapX, BitmapY, Density;
    };
    const Case cases[] = {
        {DensityReading{120, 64, -1}, "120", "64", "-1"},
        {DensityReading{0, 0, -1024}, "0", "0", "-1024"},
        {std::nullopt, none, none, none},
    };
    // One form serves all the cases, so the last one also shows that dashes replace the numbers
    // left by the reading before it. The viewport position 7, 9 must appear in each case, with or
    // without a reading.
    for (const Case& c : cases) {
        form.ShowReading(7, 9, c.Reading);
        EXPECT_EQ(form.labViewportX->text(), "7");
        EXPECT_EQ(form.labViewportY->text(), "9");
        EXPECT_EQ(form.labBitmapX->text(), c.BitmapX);
        EXPECT_EQ(form.labBitmapY->text(), c.BitmapY);
        EXPECT_EQ(form.labDensity->text(), c.Density);
    }
}
