// Where the menu band's commands put the windows they show, on two
// 1920 x 1080 monitors side by side, and the report form of the first
// monitor. The tool forms are stand-ins of known size.

#include "MenuBandTestSupport.h"

#include "ConnectionStatus.h"
#include "DownloadPanel.h"
#include "KVTestFrom.h"
#include "MenuBandButtons.h"
#include "MenuBandCalls.h"
#include "TChangeCWForm.h"
#include "TCineForm.h"
#include "TCustomPal.h"
#include "TDOWNPANELFORM.h"
#include "TDensityForm.h"
#include "TDicomDump.h"
#include "TIODConStatus.h"
#include "TNEWPANELFORM.h"
#include "TREPORT_FORM.h"
#include "TStatusInfoFrm.h"
#include "TVPSelFrm.h"
#include "TVersions.h"
#include "WindowPlacement.h"
#include "WindowsOnScreen.h"
#include "WinWindows.h"

#include <QApplication>

using bandtest::CommandFixture;
using bandtest::Keep;
using bandtest::Log;

namespace {

// The position is read back because a platform that ignores setPos would make the placement checks
// below fail for the wrong reason. The ASSERT leaves only this helper, so the calling test still
// runs on after a failure.
void cursorTo(int x, int y)
{
    QCursor::setPos(x, y);
    ASSERT_EQ(QPoint(x, y), QCursor::pos()) << "the platform does not keep the cursor position";
}

// A cursor position and the index of the monitor the band should find there.
struct CursorCase {
    QPoint cursor;
    int32_t monitor;
};

TEST_F(CommandFixture, TheMonitorUnderTheCursorCountsFrameEdgesAsOutside)
{
    Monitors(2);
    // The second frame starts at x 1920, so 1921 is the first column that counts as inside it,
    // while 1920, 3840, y 0 and y 1080 count as outside. A position inside no frame also gives 0,
    // so only the rows expecting 1 can tell a hit from a miss.
    const CursorCase cases[] = {
        {{500, 500}, 0}, {{2500, 500}, 1},  {{1921, 1}, 1},   {{3839, 1079}, 1}, {{1920, 500}, 0},
        {{2500, 0}, 0},  {{2500, 1080}, 0}, {{3840, 500}, 0}, {{5000, 300}, 0},  {{-5, 300}, 0},
    };
    for (const CursorCase& c : cases) {
        cursorTo(c.cursor.x(), c.cursor.y());
        EXPECT_EQ(c.monitor, MonitorIndexAtCursor()) << c.cursor.x() << "," << c.cursor.y();
    }
    // The frames' current places count, not the monitor records.
    Frames[1]->move(4000, 0);
    // The moved frame begins at x 4000, so 2500 now lies in no frame and falls back to 0, while
    // 4500 is inside it.
    cursorTo(2500, 500);
    EXPECT_EQ(0, MonitorIndexAtCursor());
    cursorTo(4500, 500);
    EXPECT_EQ(1, MonitorIndexAtCursor());
}

TEST_F(CommandFixture, RuleACentresOnTheMonitorUnderTheCursor)
{
    Monitors(2);
    Keep<TVersions*> keep(Versions);
    TVersions form(nullptr);
    form.resize(400, 300);
    Versions = &form;
    cursorTo(2500, 500);
    Band->SpeedButton93Click(Band.get());
    // Centred on the second monitor: 1920 + (1920 - 400) / 2 = 2680 and (1080 - 300) / 2 = 390.
    EXPECT_EQ(QPoint(2680, 390), form.pos());
    EXPECT_TRUE(form.isVisible());

    // A window that does not exist is no error.
    Versions = nullptr;
    EXPECT_NO_FATAL_FAILURE(Band->SpeedButton93Click(Band.get()));
}

// The three forms line up from left to right with gaps of 29 pixels, each place following from the
// widths of the forms before it. The forms with a fixed size are therefore resized before the
// first click.
TEST_F(CommandFixture, RuleCPutsPresetsPopupAndCineInARowBelowTheBand)
{
    Monitors(2);
    Keep<TChangeCWForm*> keepPresets(ChangeCWForm);
    Keep<TVPSelFrm*> keepPopup(VPSelFrm);
    Keep<TCineForm*> keepCine(CineForm);
    TChangeCWForm presets(nullptr, 0);
    presets.resize(300, 200);
    TVPSelFrm popup(nullptr);
    popup.resize(250, 150);
    TCineForm cine(nullptr, 0);
    ChangeCWForm = &presets;
    VPSelFrm = &popup;
    CineForm = &cine;
    cursorTo(2500, 500);

    Band->SpeedButton17Click(Band.get());
    // The row starts 29 pixels right of the monitor's left edge: 1920 + 29 = 1949.
    EXPECT_EQ(QPoint(1949, 126), presets.pos());
    EXPECT_EQ(Log({"preset lists"}), Calls);
    Band->SpeedButton75Click(Band.get());
    EXPECT_EQ(QPoint(1949 + 300 + 29, 126), popup.pos());
    // The popup's Tag holds the index of the monitor it was placed on, 1 here and 0 after the
    // cursor has moved to the first monitor.
    EXPECT_EQ(1, popup.Tag);
    Band->SpeedButton11Click(Band.get());
    // The cine form follows both others: 1949 + 300 + 29 = 2278 for the popup, then 2278 + 250 +
    // 29 = 2557.
    EXPECT_EQ(QPoint(1949 + 300 + 29 + 250 + 29, 126), cine.pos());
    EXPECT_TRUE(presets.isVisible() && popup.isVisible() && cine.isVisible());

    // Without a presets form the popup takes the first place.
    ChangeCWForm = nullptr;
    cursorTo(500, 500);
    Band->SpeedButton75Click(Band.get());
    EXPECT_EQ(QPoint(29, 126), popup.pos());
    EXPECT_EQ(0, popup.Tag);
}

TEST_F(CommandFixture, RuleDPutsAFormBelowTheBandOfTheClickedBandsMonitor)
{
    Monitors(2);
    SidePanelWidth = 300;
    MonitorTable[1]->Menu = 1;
    Keep<TCustomPal*> keep(CustomPal);
    TCustomPal palette(nullptr);
    CustomPal = &palette;
    OtherBand()->MonitorIndex = 1;
    // The cursor stays on the second monitor for the whole test, so the first result at x 0 shows
    // that the sender's band decides and not the cursor.
    cursorTo(2500, 500);

    // Run through its id the command gets the first band as sender.
    Band->SpeedButton58Click(Band.get());
    EXPECT_EQ(QPoint(0, 96), palette.pos());
    EXPECT_TRUE(palette.isVisible());

    // Clicked on the second monitor's band: right of its side panel.
    Band->SpeedButton58Click(OtherBandButton());
    EXPECT_EQ(QPoint(1920 + 300, 96), palette.pos());

    // With Menu at 2 the panel width is no longer added, so the form starts at the monitor's edge,
    // 1920 instead of 2220. The sender is now the band itself rather than a button on it.
    MonitorTable[1]->Menu = 2;
    Band->SpeedButton58Click(OtherBand());
    EXPECT_EQ(QPoint(1920, 96), palette.pos());
}

TEST_F(CommandFixture, BandOfSenderWalksAtMostTwentyParentsUp)
{
    // An index other than 0 is needed, since 0 is also the answer when no band is found.
    OtherBand()->MonitorIndex = 3;
    QWidget* control = OtherBand();
    for (int depth = 1; depth <= 21; ++depth) {
        // Each pass hangs a new widget below the last one, so depth is the number of parent steps
        // up to the band. At 20 the band is still found, at 21 the search gives up and returns 0.
        // The widgets belong to their parents and go with the band.
        control = new QWidget(control);
        EXPECT_EQ(depth <= 20 ? 3 : 0, Band->BandMonitorOfSender(control)) << depth;
    }
    EXPECT_EQ(3, Band->BandMonitorOfSender(OtherBand()));
    EXPECT_EQ(0, Band->BandMonitorOfSender(nullptr));
}

TEST_F(CommandFixture, TheDownloadWindowKeepsThePlaceOfItsFirstAppearance)
{
    Monitors(2);
    Keep<TDOWNPANELFORM*> keep(DOWNPANELFORM);
    // Starting from null makes the first press create the form. The test then takes ownership of
    // it, and the second press must find the same one through the global.
    DOWNPANELFORM = nullptr;
    cursorTo(2500, 500);
    Band->SpeedButton119Click(Band.get());
    ASSERT_NE(nullptr, DOWNPANELFORM);
    std::unique_ptr<TDOWNPANELFORM> made(DOWNPANELFORM);
    const QPoint first(1920 + 960 - made->width() / 2, 540 - made->height() / 2);
    EXPECT_EQ(first, made->pos());
    EXPECT_TRUE(made->isVisible());
    // On top of the program's windows, not above the desktop's other programs.
    EXPECT_EQ(GetTopWindow(nullptr), FindWindowOfReceiver(made.get()));
    EXPECT_FALSE(made->windowFlags() & Qt::WindowStaysOnTopHint);

    made->Hide();
    // The cursor changes monitors before the second press, so a form that was centred again would
    // land around x 960 and fail the comparison with its first place.
    cursorTo(500, 500);
    Band->SpeedButton119Click(Band.get());
    EXPECT_EQ(made.get(), DOWNPANELFORM);
    EXPECT_EQ(first, made->pos());
    EXPECT_TRUE(made->isVisible());
}

TEST_F(CommandFixture, EveryDicomDumpPressGivesOneMoreWindowCentredUnderTheCursor)
{
    Monitors(2);
    cursorTo(2500, 500);
    Band->SpeedButton92Click(Band.get());
    Band->SpeedButton92Click(Band.get());
    // The dumps are looked up as children of the band. Both are expected at the same place, as the
    // cursor does not move between the presses.
    const std::vector<TDicomDump*> dumps = bandtest::childrenOfType<TDicomDump>(Band.get());
    ASSERT_EQ(2U, dumps.size());
    EXPECT_NE(dumps[0], dumps[1]);
    for (TDicomDump* dump : dumps) {
        EXPECT_EQ(QPoint(1920 + 960 - dump->width() / 2, 540 - dump->height() / 2), dump->pos());
        EXPECT_TRUE(dump->isVisible());
    }
}

TEST_F(CommandFixture, TheReportFormCoversTheFirstMonitorAndGivesItBack)
{
    Monitors(2);
    Viewers(0, 4);
    Frames[0]->Tag = 3;
    // The viewers have to be visible first, otherwise the check that the command hides them would
    // pass without it doing anything.
    for (const auto& viewer : GridViewers)
        viewer->Show();
    Keep<TREPORT_FORM*> keep(ReportForm);
    TREPORT_FORM report(nullptr);
    ReportForm = &report;

    Band->SpeedButton28Click(Band.get());
    EXPECT_TRUE(report.isVisible());
    // Placed over the monitor less a pixel each side; its show keeps it 30
    // pixels below the first monitor's height.
    EXPECT_EQ(QRect(1, 1, 1918, 1050), report.geometry());
    for (const auto& viewer : GridViewers)
        EXPECT_FALSE(viewer->isVisible());
    EXPECT_TRUE(Calls.empty());

    // The same button works as a toggle: the second press hides the form and applies the layout
    // number held in the first frame's Tag, 3, to monitor 0 again.
    Band->SpeedButton28Click(Band.get());
    EXPECT_FALSE(report.isVisible());
    EXPECT_EQ(Log({"layout 0 3 force"}), Calls);

    // The second monitor has no report form.
    OtherBand()->MonitorIndex = 1;
    Band->SpeedButton28Click(OtherBandButton());
    EXPECT_FALSE(report.isVisible());
}

TEST_F(CommandFixture, ThePointDensityWindowAppearsOnTheSelectedViewportsFrameOnce)
{
    Monitors(2);
    Keep<TDensityForm*> keep(DensityForm);
    TDensityForm density(nullptr);
    DensityForm = &density;
    ViewerMonitorOf = 1;
    // The frame is given a place and size unlike its monitor's, so the expected centre, 2500 by
    // 500, can only come from the frame.
    Frames[1]->setGeometry(2000, 100, 1000, 800);
    Band->SpeedButton89Click(Band.get());
    const QPoint centred(2000 + 500 - density.width() / 2, 100 + 400 - density.height() / 2);
    EXPECT_EQ(centred, density.pos());
    EXPECT_TRUE(density.isVisible());

    // A window that is already visible is not placed again, so it stays where it was moved. It
    // must be hidden before the next press can centre it on the first frame.
    density.move(10, 10);
    Band->SpeedButton89Click(Band.get());
    EXPECT_EQ(QPoint(10, 10), density.pos());

    // Without a selected viewport the first monitor's frame.
    density.Hide();
    Active = nullptr;
    Band->SpeedButton89Click(Band.get());
    EXPECT_EQ(QPoint(960 - density.width() / 2, 540 - density.height() / 2), density.pos());
}

TEST_F(CommandFixture, TheConnectionStatusWindowIsCentredOnTheFirstFrame)
{
    Keep<TIODConStatus*> keep(frmConnectionStatus);
    TIODConStatus status(nullptr);
    status.resize(600, 400);
    frmConnectionStatus = &status;
    // Without monitors it only shows.
    status.move(7, 7);
    SpeedButton81Click(Band.get());
    EXPECT_EQ(QPoint(7, 7), status.pos());
    EXPECT_TRUE(status.isVisible());

    Monitors(2);
    // Unlike the density window, this one is centred even though it is already visible: 960 - 300
    // = 660 and 540 - 200 = 340.
    SpeedButton81Click(Band.get());
    EXPECT_EQ(QPoint(960 - 300, 540 - 200), status.pos());
}

TEST_F(CommandFixture, TheKeywordsFormWorksOnTheMonitorUnderTheCursor)
{
    Monitors(2);
    Keep<TStatusInfoFrm*> keep(StatusInfoFrm);
    TStatusInfoFrm keywords(nullptr);
    keywords.resize(200, 100);
    StatusInfoFrm = &keywords;
    cursorTo(2500, 500);
    Band->SpeedButton76Click(Band.get());
    // As with the viewport popup, Tag takes the index of the monitor under the cursor.
    EXPECT_EQ(1, keywords.Tag);
    EXPECT_EQ(QPoint(1920 + 960 - 100, 540 - 50), keywords.pos());
}

TEST_F(CommandFixture, EachTestFormPressMakesAFormThatItsCloseFrees)
{
    // Test forms have no global pointer to follow here, so they are counted among the top-level
    // widgets by type, relative to the number present at the start.
    const auto testForms = [] {
        int count = 0;
        for (QWidget* widget : QApplication::topLevelWidgets())
            count += dynamic_cast<KVTestFrom*>(widget) != nullptr ? 1 : 0;
        return count;
    };
    const int before = testForms();
    Band->SpeedButton77Click(Band.get());
    Band->SpeedButton77Click(Band.get());
    EXPECT_EQ(before + 2, testForms());
    // The walk goes over a list returned by value, and a closed form lives on until its deferred
    // delete, so closing inside the loop does not disturb it.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* form = dynamic_cast<KVTestFrom*>(widget)) {
            EXPECT_TRUE(form->isVisible());
            form->Close();
        }
    }
    // A closed form is deleted later, by the event loop.
    EXPECT_TRUE(devodirtest::PumpEventsUntil([&] {
        // Deferred deletes are sent explicitly, because merely processing events outside a running
        // event loop may leave them pending.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return testForms() == before;
    })) << "the closed test forms were not deleted";
    EXPECT_EQ(before, testForms());
}

TEST_F(CommandFixture, RelayoutGivesEveryMonitorItsLayoutAndFitsTheSidePanels)
{
    Monitors(2);
    // The two frames get different layout numbers, so a mix-up between the monitors would show in
    // the log.
    Frames[0]->Tag = 3;
    Frames[1]->Tag = 6;
    TNEWPANELFORM left(nullptr);
    TNEWPANELFORM right(nullptr);
    SidePanels[0] = &left;
    SidePanels[1] = &right;
    Keep<bool> keep(HideTopMenu);

    for (const bool hide : {false, true}) {
        HideTopMenu = hide;
        Calls.clear();
        // Whatever band and frame it is given, every monitor is laid out.
        RelayoutMonitors(Band.get(), Frames[1].get());
        EXPECT_EQ(Log({"layout 0 3 force", "layout 1 6 force"}), Calls) << hide;
        // The panels start below the band, or at 0 when the top menu is hidden, and reach the
        // monitor's bottom either way: 96 + 984 = 1080.
        const int top = hide ? 0 : 96;
        EXPECT_EQ(top, left.y()) << hide;
        EXPECT_EQ(1080 - top, left.height()) << hide;
        EXPECT_EQ(top, right.y()) << hide;
        EXPECT_EQ(1080 - top, right.height()) << hide;
    }
}

} // namespace
