// The controls of the navigation window: page control, pop-up menu, gauge,
// combo box, image list, graphic and colour buttons.

#include "TElGraphicButton.h"
#include "TElPageControl.h"
#include "TImageList.h"
#include "TPopupMenu.h"
#include "TzColorBtn.h"
#include "TzComboBox.h"
#include "TzGauge.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QEventLoop>

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace {

// Drives the navigation window's controls without a user: tests set properties in code, send
// synthetic mouse, key and context-menu events, and read back geometry, counters or rendered
// pixels. The page control tests share this fixture, which GoogleTest builds afresh for each test,
// so a test may delete pages or change the layout freely. Handlers are lambdas that count or
// record into locals of the test. The pop-up menu tests deal mainly with lifetime, because the
// entries and the Qt menu made from them can go away at different times.
struct PageControlFixture : testing::Test
{
    PageControlFixture()
    {
        // The width decides the wrapping: three tabs of 300 would need 900 pixels and only 859 are
        // there, so the third has to start a second row.
        control.resize(859, 400);
        control.MinTabWidth = 300;
        a = control.AddPage("Patienten");
        b = control.AddPage("Liste");
        c = control.AddPage("Downloads");
        // Brings the tab rectangles up to date with the size, minimum width and pages set above,
        // before a test reads them.
        control.Relayout();
    }
    TElPageControl control;
    TElTabSheet* a = nullptr;
    TElTabSheet* b = nullptr;
    TElTabSheet* c = nullptr;
};

TEST_F(PageControlFixture, TabsWrapIntoRowsAtTheBottom)
{
    // Two tabs of at least 300 fit into 859 pixels; the third opens a row above.
    const QRect ra = control.TabRect(a);
    const QRect rb = control.TabRect(b);
    const QRect rc = control.TabRect(c);
    EXPECT_EQ(ra.bottom(), control.height() - 1);
    EXPECT_EQ(ra.top(), rb.top());
    EXPECT_EQ(rb.left(), ra.right() + 1);
    // QRect::bottom() is top + height - 1, the last row inside the rectangle, so neighbours
    // without a gap differ by one.
    EXPECT_EQ(rc.bottom() + 1, ra.top());
    EXPECT_EQ(rc.left(), 0);
    EXPECT_EQ(control.TabAreaHeight(), 2 * ra.height());
    // The page area ends where the tabs begin.
    EXPECT_EQ(a->geometry().bottom() + 1, rc.top());
}

TEST_F(PageControlFixture, TabAtPosAnswersTheTabUnderThePoint)
{
    EXPECT_EQ(control.TabAtPos(control.TabRect(b).center()), b);
    // This point lies in the page area, far above the two tab rows, and no tab answers for it.
    EXPECT_EQ(control.TabAtPos(QPoint(10, 10)), nullptr);
    // Beside the last tab of the upper row.
    EXPECT_EQ(control.TabAtPos(QPoint(control.width() - 5, control.TabRect(c).center().y())), nullptr);
}

TEST_F(PageControlFixture, HiddenTabTakesNoPlaceAndHandsOnTheActivePage)
{
    control.SetActivePage(a);
    int changes = 0;
    control.OnChange = [&](TElPageControl*) { ++changes; };
    // Hiding the active tab moves the choice to the next page. The remaining two tabs need 600 of
    // 859 pixels, so the upper row disappears and b moves to the left edge.
    a->SetTabVisible(false);
    EXPECT_EQ(control.ActivePage(), b);
    EXPECT_TRUE(control.TabRect(a).isEmpty());
    EXPECT_EQ(control.TabRect(b).left(), 0);
    EXPECT_EQ(control.TabAreaHeight(), control.TabRect(b).height()); // one row now
    // The active page did change, but through code and not through a click, so the handler stays
    // silent.
    EXPECT_EQ(changes, 0);
}

TEST_F(PageControlFixture, OnChangeRunsForTheUsersChoiceOnly)
{
    int changes = 0;
    control.OnChange = [&](TElPageControl*) { ++changes; };
    control.SetActivePage(c);
    EXPECT_EQ(changes, 0);
    // The control itself is never shown, so isVisible() would be false for both pages.
    // isVisibleTo() answers whether a page would show once the control does.
    EXPECT_TRUE(c->isVisibleTo(&control));
    EXPECT_FALSE(a->isVisibleTo(&control));
    QTest::mouseClick(&control, Qt::LeftButton, Qt::NoModifier, control.TabRect(b).center());
    EXPECT_EQ(control.ActivePage(), b);
    EXPECT_EQ(changes, 1);
    // The active tab again: no change.
    QTest::mouseClick(&control, Qt::LeftButton, Qt::NoModifier, control.TabRect(b).center());
    EXPECT_EQ(changes, 1);
}

TEST_F(PageControlFixture, ContextPopupGetsThePositionAndCanSwallowTheMenu)
{
    QPoint seen;
    control.OnContextPopup = [&](QWidget* sender, QPoint pos, bool& handled) {
        EXPECT_EQ(sender, &control);
        seen = pos;
        handled = true;
    };
    // The first point is relative to the widget, the second is the global one. The handler is
    // expected to receive the widget position.
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(20, 390), QPoint(20, 390));
    QCoreApplication::sendEvent(&control, &event);
    EXPECT_EQ(seen, QPoint(20, 390));
    // QWidget's own handler ignores a context-menu event, which would pass it on to the parent.
    // Staying accepted shows that the control treated the event as dealt with.
    EXPECT_TRUE(event.isAccepted());
}

TEST_F(PageControlFixture, PagesKeepTheirTagAndIndex)
{
    c->Tag = 77;
    EXPECT_EQ(control.Pages(2)->Tag, 77);
    EXPECT_EQ(c->PageIndex(), 2);
    // Indexes follow the current order and are not fixed to a page: with b gone, c moves from 2 to
    // 1.
    control.DeletePage(b);
    EXPECT_EQ(control.PageCount(), 2);
    EXPECT_EQ(c->PageIndex(), 1);
    // An index past the end gives a null pointer, so a caller can test the result.
    EXPECT_EQ(control.Pages(5), nullptr);
}

TEST_F(PageControlFixture, OnChangingSeesTheNewPageWhileTheOldIsStillActive)
{
    // Pairs the page handed to the hook with ActivePage() as read inside the hook, which shows
    // whether the switch has happened yet.
    std::vector<std::pair<TElTabSheet*, TElTabSheet*>> changing;
    int changes = 0;
    control.OnChanging = [&](TElPageControl*, TElTabSheet* page) { changing.emplace_back(page, control.ActivePage()); };
    control.OnChange = [&](TElPageControl*) { ++changes; };
    control.SetActivePage(c);
    EXPECT_TRUE(changing.empty());
    QTest::mouseClick(&control, Qt::LeftButton, Qt::NoModifier, control.TabRect(b).center());
    ASSERT_EQ(changing.size(), 1u);
    // b is the page about to open and c the one still active. A hook that ran after the switch
    // would have recorded (b, b).
    EXPECT_EQ(changing[0], std::make_pair(b, c));
    EXPECT_EQ(control.ActivePage(), b);
    EXPECT_EQ(changes, 1);
}

TEST_F(PageControlFixture, TabsAlongTheTopEdgeHaveThePagesBelowThem)
{
    control.TabPosition = etpTop;
    // The rectangles depend on the edge chosen, so they are laid out again before they are read.
    control.Relayout();
    const QRect ra = control.TabRect(a);
    const QRect rc = control.TabRect(c);
    EXPECT_EQ(ra.top(), 0);
    EXPECT_EQ(rc.top(), ra.bottom() + 1);
    EXPECT_EQ(control.TabAreaHeight(), 2 * ra.height());
    // The page starts under the second row and gets what two rows leave of the height: with a row
    // height of h that is 400 - 2h, at y = 2h.
    EXPECT_EQ(a->geometry(), QRect(0, rc.bottom() + 1, control.width(), control.height() - 2 * ra.height()));
    // With the tabs at the bottom this point belonged to one of them; now it lies on the page.
    EXPECT_EQ(control.TabAtPos(QPoint(5, control.height() - 5)), nullptr);
}

TEST_F(PageControlFixture, CloseButtonDeletesItsPageAndWhatThePageOwns)
{
    // Off by default: the press where the button would be chooses the tab.
    EXPECT_TRUE(control.CloseButtonRect(b).isEmpty());
    // Twelve pixels in from the right edge, at half height. With the buttons switched off, this
    // spot has to behave like the rest of the tab.
    const QPoint whereTheButtonWouldBe(control.TabRect(b).right() - 12, control.TabRect(b).center().y());
    QTest::mouseClick(&control, Qt::LeftButton, Qt::NoModifier, whereTheButtonWouldBe);
    EXPECT_EQ(control.ActivePage(), b);
    EXPECT_EQ(control.PageCount(), 3);

    control.ShowCloseButtons = true;
    // At the smaller minimum, three tabs take 600 of the 859 pixels and have room in one row.
    control.MinTabWidth = 200;
    // Another page than b is made active, so that closing b must leave the active page alone. The
    // hooks are set after this call.
    control.SetActivePage(a);
    int events = 0;
    control.OnChanging = [&](TElPageControl*, TElTabSheet*) { ++events; };
    control.OnChange = [&](TElPageControl*) { ++events; };
    // A child widget of the page stands for the page's contents. QPointer turns null when its
    // object is destroyed, so both deletions can be seen without touching freed memory.
    QPointer<QWidget> owned(new QWidget(b));
    QPointer<TElTabSheet> closed(b);
    const QRect button = control.CloseButtonRect(b);
    ASSERT_FALSE(button.isEmpty());
    EXPECT_TRUE(control.TabRect(b).contains(button));
    QTest::mouseClick(&control, Qt::LeftButton, Qt::NoModifier, button.center());
    EXPECT_TRUE(closed.isNull());
    EXPECT_TRUE(owned.isNull());
    EXPECT_EQ(control.PageCount(), 2);
    EXPECT_EQ(control.ActivePage(), a);
    // Closing a page that is not active changes no choice, so neither hook runs.
    EXPECT_EQ(events, 0);
    // The active page's button: the next page takes its place.
    QTest::mouseClick(&control, Qt::LeftButton, Qt::NoModifier, control.CloseButtonRect(a).center());
    EXPECT_EQ(control.PageCount(), 1);
    EXPECT_EQ(control.ActivePage(), c);
    EXPECT_TRUE(c->isVisibleTo(&control));
}

TEST(TImageList, MasksTheKeyColourAndScalesToItsSize)
{
    TImageList list;
    list.SetSize(8, 8);
    // The picture is half the size of the list's images, so each source pixel becomes a block of 2
    // x 2: pixel (1, 1) covers columns and rows 2 to 3.
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(QColor(0, 0, 255));
    picture.setPixel(1, 1, qRgb(10, 20, 30));
    EXPECT_EQ(list.AddMasked(picture, QColor(0, 0, 255)), 0);
    const QImage stored = list.Image(0);
    EXPECT_EQ(stored.size(), QSize(8, 8));
    EXPECT_EQ(qAlpha(stored.pixel(0, 0)), 0);
    // qRgb() sets alpha to 255, so this comparison also proves that pixels other than the key
    // colour stay opaque.
    EXPECT_EQ(stored.pixel(2, 2), qRgb(10, 20, 30));
    EXPECT_TRUE(list.Image(1).isNull());
    // A new size empties the list, so SetSize() has to come before the pictures are added, and
    // indexes handed out earlier no longer hold.
    list.SetSize(4, 4);
    EXPECT_EQ(list.Count(), 0);
}

TEST(TPopupMenu, PopupRebuildsThroughOnPopupAndDoesNotBlock)
{
    TPopupMenu menu;
    int clicks = 0;
    menu.OnPopup = [&](TPopupMenu* sender) {
        // The handler runs on each Popup(), so it clears first. Without this the second popup
        // would end with eight entries instead of four.
        sender->Items().Clear();
        TMenuItem* first = sender->Items().Add("Aktualisieren");
        first->Tag = 42;
        // Adds the Tag of the entry it is given, so a total of 42 shows that the right entry
        // arrived as the argument.
        first->OnClick = [&](TMenuItem* item) { clicks += static_cast<int>(item->Tag); };
        // The separator is an entry like the others and takes index 1, which puts the submenu at 2
        // and the disabled entry at 3.
        sender->Items().Add("-");
        TMenuItem* sub = sender->Items().Add("Mehr");
        sub->Add("Eins")->Checked = true;
        sub->Items(0)->Break = true;
        TMenuItem* off = sender->Items().Add("Aus");
        off->Enabled = false;
        // Must never run: one call would lift the total by 1000, which the sums below would show.
        off->OnClick = [&](TMenuItem*) { clicks += 1000; };
    };
    menu.Popup(100, 100);
    // Popup() has already returned while the menu is up. The check stops the test here because the
    // pointer is dereferenced further down.
    ASSERT_NE(menu.ShownMenu(), nullptr);
    EXPECT_EQ(menu.Items().Count(), 4);
    EXPECT_EQ(menu.Items().Items(2)->Items(0)->Parent(), menu.Items().Items(2));
    menu.Items().Items(0)->Click();
    // Click() respects Enabled: the total stays at 42 and does not become 1042.
    menu.Items().Items(3)->Click();
    EXPECT_EQ(clicks, 42);
    // The Qt action of the first entry runs its Click.
    QAction* action = menu.ShownMenu()->actions().at(0);
    action->trigger();
    EXPECT_EQ(clicks, 84);
    // A second popup rebuilds; the old menu's actions never reach freed entries.
    menu.Popup(0, 0);
    action->trigger(); // the old action may be gone already or be harmless
    EXPECT_EQ(menu.Items().Count(), 4);
}

TEST(TPopupMenu, AnActionOfAFreedEntryDoesNothing)
{
    TPopupMenu menu;
    int clicks = 0;
    menu.Items().Add("A")->OnClick = [&](TMenuItem*) { ++clicks; };
    menu.Popup(0, 0);
    // Clearing the entries may destroy the action as well, so a QPointer tells whether there is
    // still something to trigger. Both outcomes are allowed, as long as the handler does not run.
    QPointer<QAction> action = menu.ShownMenu()->actions().at(0);
    menu.Items().Clear();
    if (action)
        action->trigger();
    EXPECT_EQ(clicks, 0);
}

// An entry clicked with the mouse whose handler lets pending events run (a
// read of a medium does so while it works): the menu it was chosen from is
// still being left by its own mouse handler and must stay alive until then.
TEST(TPopupMenu, AHandlerThatProcessesEventsKeepsTheClickedMenuAlive)
{
    TPopupMenu menu;
    // Turns null as soon as the QMenu is destroyed, which lets the handler ask about the menu
    // while it runs.
    QPointer<QMenu> shown;
    bool menuAliveAfterEvents = false;
    int clicks = 0;
    menu.Items().Add("Medium einlesen")->OnClick = [&](TMenuItem*) {
        ++clicks;
        QCoreApplication::processEvents();
        // processEvents() alone can leave deletions requested with deleteLater() waiting, so they
        // are asked for by type. A menu already handed to deleteLater() could be destroyed here,
        // in the middle of its own mouse handler.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        menuAliveAfterEvents = !shown.isNull();
    };
    QEventLoop loop;
    // Runs the popup from inside the event loop, so the click and any deferred deletion happen in
    // a running loop as they do in the application.
    QTimer::singleShot(0, &loop, [&] {
        menu.Popup(100, 100);
        shown = menu.ShownMenu();
        if (shown != nullptr) {
            // The entry's geometry and the click are used once the window is really on screen.
            EXPECT_TRUE(QTest::qWaitForWindowExposed(shown));
            const QRect entry = shown->actionGeometry(shown->actions().at(0));
            QTest::mouseClick(shown, Qt::LeftButton, Qt::NoModifier, entry.center());
        }
        // Reached with or without a menu. If it were skipped, exec() would not return and the test
        // would hang instead of failing on the click count.
        loop.quit();
    });
    loop.exec();
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(menuAliveAfterEvents);
}

TEST(TzGauge, PositionIsClampedToPercent)
{
    TzGauge gauge;
    gauge.SetPosition(150);
    EXPECT_EQ(gauge.Position(), 100);
    gauge.SetPosition(-3);
    EXPECT_EQ(gauge.Position(), 0);
    gauge.SetPosition(66);
    gauge.SetCaption("Liste (2/3)");
    gauge.SetBarColor(Qt::white);
    // 104 pixels less a 2-pixel frame on both sides leave 100, so one percent is one column and
    // column 2 + n stands for n percent.
    gauge.resize(104, 26);
    QImage shot(gauge.size(), QImage::Format_RGB32);
    gauge.render(&shot);
    // 66 % of the inner 100 pixels are bar.
    EXPECT_EQ(shot.pixel(2 + 60, 4), qRgb(255, 255, 255));
    EXPECT_NE(shot.pixel(2 + 70, 4), qRgb(255, 255, 255));
}

TEST(TzGauge, ARangeOtherThanAHundredGivesThePercentOfIt)
{
    TzGauge gauge;
    gauge.SetRange(0, 300);
    // Percent is cut off, not rounded: 200 of 300 is 66.67 and gives 66. Positions outside the
    // range are clamped first, so 450 counts as 300 and -1 as 0.
    const std::pair<int32_t, int32_t> cases[] = {{0, 0}, {100, 33}, {200, 66}, {300, 100}, {450, 100}, {-1, 0}};
    for (const auto& [position, percent] : cases) {
        gauge.SetPosition(position);
        EXPECT_EQ(gauge.Percent(), percent) << position;
    }
    gauge.SetPosition(100);
    gauge.resize(104, 26);
    // No bar colour was set in this test; the bar is white by default.
    QImage shot(gauge.size(), QImage::Format_RGB32);
    gauge.render(&shot);
    // 33 % of the inner 100 pixels are bar.
    EXPECT_EQ(shot.pixel(2 + 30, 4), qRgb(255, 255, 255));
    EXPECT_NE(shot.pixel(2 + 40, 4), qRgb(255, 255, 255));
    // A range that shrinks takes the position with it; an empty one is 0 %.
    gauge.SetRange(0, 50);
    // The position was 100 and is pulled down to the new maximum.
    EXPECT_EQ(gauge.Position(), 50);
    gauge.SetRange(7, 7);
    EXPECT_EQ(gauge.Position(), 7);
    // With minimum and maximum equal there is no span to divide by, so the percentage is defined
    // as 0.
    EXPECT_EQ(gauge.Percent(), 0);
}

TEST(TzGauge, CaptionIsAFormatPatternWhereTwoPercentSignsShowOne)
{
    // Pairs are replaced from the left and a single sign stays: "%%%" is one pair plus one sign
    // and shows two.
    const std::pair<const char*, const char*> cases[] = {
        {"0%%", "0%"}, {"50 %%", "50 %"}, {"5%", "5%"}, {"%%%%", "%%"}, {"%%%", "%%"}, {"", ""},
    };
    TzGauge gauge;
    for (const auto& [caption, shown] : cases) {
        gauge.SetCaption(caption);
        // The caption is kept as it was given; the replacement shows up in ShownCaption() alone.
        EXPECT_EQ(gauge.Caption(), caption);
        EXPECT_EQ(gauge.ShownCaption(), shown) << caption;
    }
}

TEST(TzComboBox, OnChangeRunsForTheUsersChoiceOnly)
{
    TzComboBox combo;
    combo.AddItem("Eins");
    combo.AddItem("Zwei");
    combo.SetDropDownCount(15);
    int changes = 0;
    combo.OnChange = [&] { ++changes; };
    combo.SetItemIndex(1);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(combo.Text(), "Zwei");
    // Moves from entry 1 to entry 0 as a user would with the keyboard, which is what makes
    // OnChange run.
    QTest::keyClick(&combo, Qt::Key_Up);
    EXPECT_EQ(combo.ItemIndex(), 0);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(combo.DropDownCount(), 15);
}

TEST(ButtonControls, ClickRunsTheHandlerAfterAPressInside)
{
    TElGraphicButton button;
    button.resize(26, 26);
    int clicks = 0;
    button.OnClick = [&] { ++clicks; };
    QTest::mouseClick(&button, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    // The right button must not count as a click, so the total stays at 1.
    QTest::mouseClick(&button, Qt::RightButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(clicks, 1);

    TzColorBtn colour;
    colour.resize(60, 20);
    colour.SetFlat(true);
    colour.SetColor(QColor(75, 147, 167));
    // Adds 10 rather than 1, so that the total tells the two buttons apart.
    colour.OnClick = [&] { clicks += 10; };
    QTest::mouseClick(&colour, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(clicks, 11);
    // The button never takes the focus, so a click leaves it in the control the user was working
    // in.
    EXPECT_EQ(colour.focusPolicy(), Qt::NoFocus);
    QImage shot(colour.size(), QImage::Format_RGB32);
    colour.render(&shot);
    // Flat: no frame in the corner.
    EXPECT_EQ(shot.pixel(0, 0), qRgb(75, 147, 167));
}

// A glyph given as a recipe is made once, when it is first looked at or
// drawn, and is then the button's glyph as one given at once.
TEST(GraphicButton, AGlyphMadeLaterIsMadeOnceWhenFirstTaken)
{
    int made = 0;
    // Counts its own runs, so the tests can see when and how often a button asks for its picture.
    const auto recipe = [&made] {
        ++made;
        QImage glyph(16, 16, QImage::Format_RGB32);
        glyph.fill(Qt::red);
        return glyph;
    };
    TElGraphicButton carrier;
    carrier.SetGlyphLater(recipe);
    EXPECT_EQ(made, 0);
    // The first call makes the glyph; the next line gets the stored one, so the count stays at 1.
    EXPECT_EQ(carrier.Glyph().size(), QSize(16, 16));
    EXPECT_EQ(carrier.Glyph().pixelColor(3, 3), QColor(Qt::red));
    EXPECT_EQ(made, 1);

    TElGraphicButton drawn;
    drawn.resize(26, 26);
    drawn.SetColor(QColor(75, 147, 167));
    drawn.SetGlyphLater(recipe);
    QImage shot(drawn.size(), QImage::Format_RGB32);
    drawn.render(&shot);
    // The second button runs the recipe for itself: the count is 1 from the first button plus 1
    // from this one.
    EXPECT_EQ(made, 2);
    // A glyph of 16 in a button of 26 leaves 5 pixels on either side and covers 5 to 20, so 13
    // lies on it and 1 on the button's face.
    EXPECT_EQ(shot.pixelColor(13, 13), QColor(Qt::red));
    EXPECT_EQ(shot.pixelColor(1, 1), QColor(75, 147, 167));
    drawn.render(&shot);
    EXPECT_EQ(made, 2);
}

// The glyph and the caption stand side by side in the middle, the caption in
// the font colour; without a caption the glyph alone is centred.
TEST(GraphicButton, CaptionFollowsTheGlyphInTheMiddle)
{
    const QColor face(75, 147, 167);
    QImage glyph(16, 16, QImage::Format_RGB32);
    glyph.fill(Qt::red);
    TElGraphicButton button;
    button.resize(300, 29);
    button.SetColor(face);
    button.SetGlyph(glyph);
    // Renders the button and returns the leftmost and rightmost column holding a pixel of exactly
    // this colour, or -1 and -1 if there is none. Blended edge pixels of letters do not match.
    const auto columns = [&button](const QColor& colour) {
        QImage shot(button.size(), QImage::Format_RGB32);
        button.render(&shot);
        int first = -1;
        int last = -1;
        for (int x = 0; x < shot.width(); ++x)
            for (int y = 0; y < shot.height(); ++y)
                if (shot.pixelColor(x, y) == colour) {
                    if (first < 0)
                        first = x;
                    last = x;
                }
        return std::pair<int, int>(first, last);
    };
    // (300 - 16) / 2 = 142, and 16 columns from there end at 157.
    EXPECT_EQ(columns(Qt::red), std::make_pair(142, 157));
    EXPECT_EQ(columns(Qt::white).first, -1);

    button.SetCaption("  Werkzeuge einblenden");
    EXPECT_EQ(button.Caption(), "  Werkzeuge einblenden");
    const auto [glyphLeft, glyphRight] = columns(Qt::red);
    const auto [textLeft, textRight] = columns(Qt::white);
    // A -1 for a missing colour would make the comparisons below meaningless, so the test stops
    // here in that case.
    ASSERT_GE(glyphLeft, 0);
    ASSERT_GE(textLeft, 0);
    EXPECT_LT(glyphLeft, 142) << "the glyph moves left to make room";
    EXPECT_GT(textLeft, glyphRight) << "the caption follows the glyph";
    // The leading blanks count: the letters start further right than
    // without them, and the pair without blanks is centred (within the
    // width of two letters: only fully white pixels count).
    button.SetCaption("Werkzeuge einblenden");
    const auto [plainGlyphLeft, plainGlyphRight] = columns(Qt::red);
    const auto [plainTextLeft, plainTextRight] = columns(Qt::white);
    EXPECT_GT(textLeft - glyphRight, plainTextLeft - plainGlyphRight);
    // Compares the free space on the left, plainGlyphLeft, with that on the right of the last
    // letter, 299 - plainTextRight.
    EXPECT_NEAR(plainGlyphLeft, 300 - 1 - plainTextRight, 20);

    button.SetFontColor(Qt::yellow);
    // White was the default font colour; after the change no pixel of it may remain.
    EXPECT_EQ(columns(Qt::white).first, -1);
    EXPECT_GE(columns(Qt::yellow).first, 0);
}

} // namespace
