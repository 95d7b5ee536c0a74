// The monitor set-up dialog: the screen map, toggling and splitting screens,
// and the monitor records it returns.

#include "TestMonitorSetupSupport.h"

#include "FormLayoutCheck.h"
#include "ReviewPictures.h"

#include "LayoutMetrics.h"
#include "MonitorSetup.h"
#include "MonitorSetupForm.h"
#include "SettingsGlobals.h"
#include "TVistaOptik.h"

#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace setuptest;

namespace {

// (Left, Width, MonitorID, Menu) of each returned record.
struct RecordView
{
    int32_t left;
    int32_t width;
    int32_t id;
    int32_t menu;
    friend bool operator==(const RecordView&, const RecordView&) = default;
};

// GoogleTest finds this overload through the argument's namespace and uses it in failure messages,
// for example "{1920, 1920, id 1, menu 2}" instead of the raw bytes.
void PrintTo(const RecordView& r, std::ostream* os)
{
    *os << "{" << r.left << ", " << r.width << ", id " << r.id << ", menu " << r.menu << "}";
}

// Dialogs made here write their result into the fixture's records and count, which a test reads
// after confirming or closing. The global DiscMode is off for each test unless the test sets it,
// and its former value comes back afterwards.
class MonitorSetupTest : public ::testing::Test
{
protected:
    MonitorSetupTest() : m_discMode(DiscMode)
    {
        // Qt widgets need an application object; the first test creates it and the later ones
        // reuse it.
        application();
        DiscMode = false;
    }
    ~MonitorSetupTest() override { DiscMode = m_discMode; }

    // Makes a dialog that takes its screens from the given list instead of the machine's display.
    // No panel exists until FirstShow or ShowModal has run. The dialog is handed pointers to the
    // fixture's members, so it must not outlive the fixture.
    std::unique_ptr<TNXVMonitorForm> makeDialog(std::vector<MonitorRecord> screens, bool startUp)
    {
        auto dialog = std::make_unique<TNXVMonitorForm>(nullptr, startUp);
        dialog->ScreenWalk = [screens] { return screens; };
        dialog->SetResultTarget(&records, 5, &count);
        return dialog;
    }

    // Turns the result into comparable values. A count of -1 gives an empty list just as 0 does,
    // so tests that must tell "not confirmed" from "none chosen" look at count itself.
    std::vector<RecordView> returned() const
    {
        std::vector<RecordView> view;
        for (int32_t i = 0; i < count; ++i) {
            const MonitorRecord* r = records[static_cast<size_t>(i)].get();
            if (r == nullptr) {
                // A null slot below the count becomes a row of -1, which fails the caller's
                // comparison instead of crashing.
                view.push_back({-1, -1, -1, -1});
                continue;
            }
            EXPECT_TRUE(r->Used);
            // Checked for each record because a split changes Width, and Right has to move with
            // it.
            EXPECT_EQ(r->Right, r->Left + r->Width);
            view.push_back({r->Left, r->Width, r->MonitorID, r->Menu});
        }
        return view;
    }

    static std::vector<bool> usedFlags(const TNXVMonitorForm& dialog)
    {
        std::vector<bool> used;
        for (TNXVMonitor* panel : dialog.MonitorPanels())
            used.push_back(panel->Used());
        return used;
    }

    TNXVMonitorForm::RecordTable records;
    // Stays -1 until a dialog is confirmed; the tests use this to see whether a confirmation took
    // place.
    int32_t count = -1;

private:
    bool m_discMode;
};

TEST_F(MonitorSetupTest, IsBuiltWithItsDesignedSizeAndPlaces)
{
    auto dialog = makeDialog({}, false);
    // The map of 560 with 20 on either side gives the width of 600. The button ends at 354 + 32 =
    // 386, six pixels above the lower edge.
    EXPECT_EQ(dialog->size(), QSize(600, 392));
    EXPECT_TRUE(dialog->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(dialog->MonitorMap->geometry(), QRect(20, SkinTitleSize + 20, 560, 300));
    EXPECT_EQ(dialog->OkButton->geometry(), QRect(461, 354, 120, 32));
    EXPECT_EQ(dialog->ChooseLabel->x(), 20);
    EXPECT_EQ(dialog->ChooseLabel->y(), SkinTitleSize + 20 + 300 + 5);
    EXPECT_EQ(dialog->RestartLabel->y(), SkinTitleSize + 20 + 300 + 20);
    // Only the two top corners are rounded.
    const QRegion shape = dialog->mask();
    EXPECT_FALSE(shape.contains(QPoint(1, 1)));
    EXPECT_FALSE(shape.contains(QPoint(598, 1)));
    EXPECT_TRUE(shape.contains(QPoint(20, 20)));
    EXPECT_TRUE(shape.contains(QPoint(0, 391)));
    EXPECT_TRUE(shape.contains(QPoint(599, 391)));
}

// The settings' text sizes raise the skin's caption: at each the form holds
// its map, both lines of text whole and the button, none over another.
TEST_F(MonitorSetupTest, AtEveryTextSizeBothLinesAndTheButtonAreWholeInsideTheForm)
{
    // The two lines are the program's texts.
    const uitest::ProgramTexts texts;
    for (int32_t points : {10, 14, 18, 22}) {
        SCOPED_TRACE("text size " + std::to_string(points));
        // Set before the dialog is built, so that the dialog lays itself out at this size.
        const uitest::ProgramFontSize size(points);
        auto dialog = makeDialog({}, false);
        // Makes sure the real text is loaded; with an empty or shorter one the width checks below
        // would prove nothing about the line the user sees.
        ASSERT_EQ(dialog->RestartLabel->text().toStdString(), "Änderungen werden nach einem Neustart wirksam.");
        for (const QLabel* label : {dialog->ChooseLabel, dialog->RestartLabel}) {
            // sizeHint is the room the text needs in the current font, so a narrower label would
            // cut it.
            EXPECT_GE(label->width(), label->sizeHint().width()) << uitest::ControlNameOf(label) << " is cut";
            EXPECT_GE(label->height(), label->fontMetrics().height()) << uitest::ControlNameOf(label) << " is cut";
        }
        for (const QWidget* control : {static_cast<QWidget*>(dialog->MonitorMap),
                                       static_cast<QWidget*>(dialog->ChooseLabel),
                                       static_cast<QWidget*>(dialog->RestartLabel),
                                       static_cast<QWidget*>(dialog->OkButton)})
            EXPECT_TRUE(dialog->rect().contains(control->geometry()))
                << uitest::ControlNameOf(control) << " reaches out of the form";
        // The second line and the button share the strip under the map, and larger text makes the
        // line wider and taller.
        EXPECT_FALSE(dialog->OkButton->geometry().intersects(dialog->RestartLabel->geometry()));
        EXPECT_GE(dialog->MonitorMap->geometry().top(), SkinTitleSize);
        dialog->grab().save(QString::fromStdString(
            devodirtest::ReviewPicturePath("monitor-settings-" + std::to_string(points) + ".png")));
    }
}

TEST_F(MonitorSetupTest, OneScreenAtStartUpConfirmsByItself)
{
    auto dialog = makeDialog({Screen(0, 0, 1920, 1080)}, true);
    // Nobody clicks here: a single screen at start-up is confirmed by the first show itself.
    dialog->FirstShow();
    EXPECT_EQ(returned(), (std::vector<RecordView>{{0, 1920, 0, 1}}));
}

TEST_F(MonitorSetupTest, ShownModallyAtStartUpItEndsByItself)
{
    auto dialog = makeDialog({Screen(0, 0, 1280, 1024)}, true);
    // Nothing in this test closes the dialog, so the call returns only because the dialog confirms
    // by itself.
    dialog->ShowModal();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(returned(), (std::vector<RecordView>{{0, 1280, 0, 1}}));
}

TEST_F(MonitorSetupTest, InDiscModeItConfirmsEvenWithTwoScreens)
{
    DiscMode = true;
    // Two screens outside start-up would otherwise wait for the user, so the confirmation can only
    // come from DiscMode.
    auto dialog = makeDialog({Screen(0, 0, 1920, 1080), Screen(1920, 0, 1920, 1080)}, false);
    dialog->FirstShow();
    EXPECT_EQ(count, 2);
}

TEST_F(MonitorSetupTest, OutsideStartUpOneScreenWaitsForTheUser)
{
    auto dialog = makeDialog({Screen(0, 0, 1920, 1080)}, false);
    dialog->FirstShow();
    EXPECT_EQ(count, -1);
}

TEST_F(MonitorSetupTest, ClosingWithoutConfirmingKeepsTheCount)
{
    auto dialog = makeDialog({Screen(0, 0, 1920, 1080), Screen(1920, 0, 1920, 1080)}, true);
    // Queued beforehand because ShowModal blocks; the call runs once the modal loop turns. With
    // the dialog as context Qt drops it if the dialog is gone.
    QTimer::singleShot(0, dialog.get(), [&dialog] { dialog->Close(); });
    dialog->ShowModal();
    EXPECT_EQ(count, -1);
    EXPECT_EQ(records[0], nullptr);
}

TEST_F(MonitorSetupTest, TheOkButtonConfirmsAWaitingDialog)
{
    auto dialog = makeDialog({Screen(0, 0, 1920, 1080), Screen(1920, 0, 1920, 1080)}, true);
    // The user clicks once the map is drawn.
    QTimer poll;
    // The panels appear only after the dialog is shown, so the timer keeps looking and clicks as
    // soon as there is one. The click is what lets ShowModal return.
    QObject::connect(&poll, &QTimer::timeout, dialog.get(), [&dialog] {
        if (!dialog->MonitorPanels().empty())
            dialog->OkButton->click();
    });
    poll.start(0);
    dialog->ShowModal();
    EXPECT_EQ(returned(), (std::vector<RecordView>{{0, 1920, 0, 1}, {1920, 1920, 1, 2}}));
}

TEST_F(MonitorSetupTest, AWideScreenIsSplitIntoTwoUsedHalves)
{
    // The 3840 pixels become two halves of 1920, from 0 to 1920 and from 1920 to 3840. With two
    // entries the confirmation at start-up does not take place.
    auto dialog = makeDialog({Screen(0, 0, 3840, 1080)}, true);
    dialog->FirstShow();
    EXPECT_EQ(count, -1) << "two entries: the dialog waits";
    EXPECT_EQ(usedFlags(*dialog), (std::vector<bool>{true, true}));
    dialog->Confirm();
    EXPECT_EQ(returned(), (std::vector<RecordView>{{0, 1920, 0, 1}, {1920, 1920, 1, 2}}));
}

TEST_F(MonitorSetupTest, ThreeEqualScreensStartWithTheLeftTwo)
{
    // The screens are not given from left to right, yet the records come back ordered by Left: 0,
    // then 1920.
    auto dialog = makeDialog({Screen(1920, 0, 1920, 1080), Screen(0, 0, 1920, 1080), Screen(3840, 0, 1920, 1080)},
                             false);
    dialog->FirstShow();
    const std::vector<TNXVMonitor*> panels = dialog->MonitorPanels();
    ASSERT_EQ(panels.size(), 3u);
    EXPECT_EQ(usedFlags(*dialog), (std::vector<bool>{true, true, false}));
    EXPECT_FALSE(panels[2]->DisabledFace->isHidden());
    EXPECT_EQ(panels[0]->Kind(), 1);
    EXPECT_EQ(panels[1]->Kind(), 2);
    EXPECT_EQ(panels[2]->Kind(), 1);
    EXPECT_EQ(panels[1]->Caption, "2");
    dialog->Confirm();
    EXPECT_EQ(returned(), (std::vector<RecordView>{{0, 1920, 0, 1}, {1920, 1920, 1, 2}}));
}

TEST_F(MonitorSetupTest, OfTwoSizesOnlyTheLargerStartsUsed)
{
    auto dialog = makeDialog({Screen(0, 0, 1280, 1024), Screen(1280, 0, 2560, 1440)}, true);
    dialog->FirstShow();
    EXPECT_EQ(usedFlags(*dialog), (std::vector<bool>{false, true}));
    dialog->Confirm();
    // The id counts the returned records, so the only one gets 0, while its menu keeps the 2 of
    // the right-hand screen.
    EXPECT_EQ(returned(), (std::vector<RecordView>{{1280, 2560, 0, 2}}));
}

TEST_F(MonitorSetupTest, TwoScreensWithEqualLeftGetKindsTwoThenOne)
{
    // The screens stand one above the other, so Left cannot order them; the kinds then come out
    // the other way round than for two screens side by side.
    auto dialog = makeDialog({Screen(0, 0, 1920, 1080), Screen(0, 1080, 1920, 1080)}, false);
    dialog->FirstShow();
    const std::vector<TNXVMonitor*> panels = dialog->MonitorPanels();
    ASSERT_EQ(panels.size(), 2u);
    EXPECT_EQ(panels[0]->Kind(), 2);
    EXPECT_EQ(panels[1]->Kind(), 1);
}

TEST_F(MonitorSetupTest, TheRightButtonTogglesAndTheLeftDoesNothing)
{
    auto dialog = makeDialog({Screen(0, 0, 1920, 1080), Screen(1920, 0, 1920, 1080)}, false);
    dialog->FirstShow();
    TNXVMonitor* first = dialog->MonitorPanels()[0];
    first->MonitorMouseDown(Qt::LeftButton);
    EXPECT_TRUE(first->Used());
    first->MonitorMouseDown(Qt::RightButton);
    EXPECT_FALSE(first->Used());
    dialog->Confirm();
    EXPECT_EQ(returned(), (std::vector<RecordView>{{1920, 1920, 0, 2}}));
}

TEST_F(MonitorSetupTest, ConfirmingWithNoScreenUsedReturnsNone)
{
    auto dialog = makeDialog({Screen(0, 0, 1920, 1080), Screen(1920, 0, 1920, 1080)}, false);
    // A leftover from an earlier choice in a slot this confirmation does not fill. It shows that
    // Confirm clears the whole table and not just the slots it writes.
    records[3] = std::make_unique<MonitorRecord>();
    dialog->FirstShow();
    // Both screens have the same size and therefore start used, so one right click each turns them
    // off.
    for (TNXVMonitor* panel : dialog->MonitorPanels())
        panel->MonitorMouseDown(Qt::RightButton);
    dialog->Confirm();
    EXPECT_EQ(count, 0);
    for (const auto& record : records)
        EXPECT_EQ(record, nullptr) << "no stale record stays behind";
}

TEST_F(MonitorSetupTest, TheMiddleButtonSplitsAUsedScreen)
{
    auto dialog = makeDialog({Screen(0, 0, 1920, 1080), Screen(1920, 0, 1280, 1024)}, false);
    dialog->FirstShow();
    ASSERT_EQ(usedFlags(*dialog), (std::vector<bool>{true, false}));
    dialog->MonitorPanels()[1]->MonitorMouseDown(Qt::MiddleButton);
    EXPECT_EQ(dialog->Screens().Count, 2) << "a screen not in use is never split";

    // A real press: the panel that receives it is replaced while it handles it.
    TNXVMonitor* pressed = dialog->MonitorPanels()[0];
    // QPointer becomes null when its object is destroyed. The raw pointer must not be used after
    // settle().
    QPointer<TNXVMonitor> watch(pressed);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), pressed->mapToGlobal(QPointF(5, 5)),
                      Qt::MiddleButton, Qt::MiddleButton, Qt::NoModifier);
    // sendEvent returns only after the press has been handled, and the handler replaces the very
    // panel it runs on. The old panel may therefore be freed only afterwards, which happens while
    // settle() runs the pending events.
    QCoreApplication::sendEvent(pressed, &press);
    settle();
    EXPECT_TRUE(watch.isNull()) << "the old panel is freed once its press is handled";
    const ScreenTable& table = dialog->Screens();
    ASSERT_EQ(table.Count, 3);
    // The left half keeps its start and shrinks to 1920 / 2 = 960, the right half is inserted
    // behind it, and the former second screen moves to index 2.
    EXPECT_EQ(table.Entries[0].Left, 0);
    EXPECT_EQ(table.Entries[0].Width, 960);
    EXPECT_EQ(table.Entries[0].Right, 960);
    EXPECT_EQ(table.Entries[1].Left, 960);
    EXPECT_EQ(table.Entries[1].Width, 960);
    EXPECT_EQ(table.Entries[1].MonitorID, 2) << "a fresh id";
    EXPECT_EQ(table.Entries[2].Left, 1920);
    EXPECT_FALSE(table.Entries[2].Used) << "keeps the state of its panel";
    EXPECT_EQ(dialog->MonitorPanels().size(), 3u);
    EXPECT_EQ(usedFlags(*dialog), (std::vector<bool>{true, true, false}));

    dialog->Confirm();
    // The ids are numbered anew for the result: the right half has id 2 in the table but comes
    // back as 1.
    EXPECT_EQ(returned(), (std::vector<RecordView>{{0, 960, 0, 1}, {960, 960, 1, 2}}));
}

TEST_F(MonitorSetupTest, FiveEntriesAreNotSplitFurther)
{
    std::vector<MonitorRecord> screens;
    for (int32_t i = 0; i < 5; ++i)
        screens.push_back(Screen(i * 1920, 0, 1920, 1080));
    auto dialog = makeDialog(screens, false);
    dialog->FirstShow();
    dialog->SplitScreen(0);
    EXPECT_EQ(dialog->Screens().Count, 5);
    // The refused split uses up no id: after five screens with the ids 0 to 4 the next one is
    // still 5.
    EXPECT_EQ(dialog->NextScreenId(), 5);
}

TEST_F(MonitorSetupTest, ScreensBeyondTheFifthAreNeverReturned)
{
    std::vector<MonitorRecord> screens;
    for (int32_t i = 0; i < 7; ++i)
        screens.push_back(Screen(i * 1920, 0, 1920, 1080));
    auto dialog = makeDialog(screens, false);
    dialog->FirstShow();
    const std::vector<TNXVMonitor*> panels = dialog->MonitorPanels();
    ASSERT_EQ(panels.size(), 7u);
    // Not every screen starts used, so all seven are switched on; the limit of five then comes
    // from the confirmation alone.
    for (TNXVMonitor* panel : panels)
        panel->SetUsed(true);
    dialog->Confirm();
    EXPECT_EQ(count, 5);
    EXPECT_EQ(records[4]->Left, 4 * 1920);
}

TEST_F(MonitorSetupTest, ScreensLeftOfAndAboveTheOriginAreDrawnInsideTheMap)
{
    auto dialog = makeDialog({Screen(0, 0, 1920, 1080), Screen(-1920, -300, 1920, 1080)}, false);
    dialog->FirstShow();
    const QRect map(0, 0, dialog->MonitorMap->width(), dialog->MonitorMap->height());
    for (TNXVMonitor* panel : dialog->MonitorPanels()) {
        EXPECT_TRUE(map.contains(panel->geometry())) << panel->geometry().x() << "," << panel->geometry().y();
        EXPECT_GT(panel->width(), 0);
    }
    // The box spans 3840 x 1380; the width decides the scale.
    const float scale = 520.0f / 3840.0f;
    const auto panels = dialog->MonitorPanels();
    // The leftmost screen comes first, although it was given second. With scale 520 / 3840 the box
    // is 186.875 high; (300 - 226.875) / 2 is 36.56, cut to 36, plus 20 gives y = 56. The size is
    // 260 x 146.
    EXPECT_EQ(panels[0]->geometry(),
              QRect(20, static_cast<int>((300 - (1380 * scale + 40)) / 2) + 20, static_cast<int>(1920 * scale),
                    static_cast<int>(1080 * scale)));
}

TEST_F(MonitorSetupTest, NoScreensDrawNothingAndReturnNone)
{
    auto dialog = makeDialog({}, true);
    dialog->FirstShow();
    EXPECT_TRUE(dialog->MonitorPanels().empty());
    dialog->Confirm();
    // Confirming without screens writes 0, which differs from the -1 of a dialog left unconfirmed.
    EXPECT_EQ(count, 0);
}

TEST_F(MonitorSetupTest, TheSkinsCloseButtonEndsItWithoutConfirming)
{
    auto dialog = makeDialog({Screen(0, 0, 1920, 1080), Screen(1920, 0, 1920, 1080)}, false);
    TVistaOptik* skin = SkinOf(dialog.get());
    ASSERT_NE(skin, nullptr);
    EXPECT_EQ(skin->GlyphNumber(), 390);
    const QPoint inClose = skin->CloseRect().center();
    bool released = false;
    // The delay lets ShowModal bring the dialog up first. The flag proves that this click took
    // place and the dialog did not end for another reason.
    QTimer::singleShot(50, dialog.get(), [&] {
        skin->CaptionMouseDown(Qt::LeftButton, inClose.x(), inClose.y());
        skin->CaptionMouseUp(Qt::LeftButton, inClose.x(), inClose.y());
        released = true;
    });
    dialog->ShowModal();
    EXPECT_TRUE(released);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(count, -1);
    // Its own 20-px corners stand after the skin's 10-px ones.
    EXPECT_FALSE(dialog->mask().contains(QPoint(3, 3)));
    EXPECT_TRUE(dialog->mask().contains(QPoint(10, 10)));
}

} // namespace
