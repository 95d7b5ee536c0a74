// The side bar: running a tool by click, the drag onto the favourites, the
// sections and collapsing.

#include "ToolWindowSupport.h"

#include "QVLanguage.h"
#include "TElTree.h"
#include "InProgramDrag.h"
#include "TIniFile.h"
#include "TPopupMenu.h"
#include "TTimer.h"
#include "TzColorBtn.h"

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QTextLayout>
#include <QTextOption>
#include <QMouseEvent>

using navtest::Keep;
using navtest::ToolWindowTest;

namespace {

// Checks the side bar of a shown navigation window: eight sections, each a header with a tree of
// tools. The fixture hooks the bar's calls, so that a tool run is noted in ran and a store of the
// favourites is counted in saves. A left release arms ClickTimer and remembers ClickedItem, and
// ClickTimerTimer then runs the tool. A drag start drops that pending click and shows section 0,
// where FavouritesDragDrop places the tool and saves. Row positions come with layout events, so
// tests that send mouse events first wait until the rows have a height.
class SideBar : public ToolWindowTest
{
protected:
    SideBar()
    {
        window->FillToolTrees(nullptr, true);
        // Takes the place of running the tool: its number is noted in order, so a test sees both
        // which tool ran and how often.
        Bar().ExecuteToolCall = [this](int32_t tool) { ran.push_back(tool); };
        Bar().SaveFavouritesCall = [this] { ++saves; };
        window->show();
        // Shown, the bar lays out its headers and trees in the events after.
        EXPECT_TRUE(devodirtest::WaitUntil([this] {
            QApplication::processEvents();
            return Bar().isVisible() && Bar().width() > 0;
        })) << "the side bar was not shown";
    }
    ~SideBar() override { window->hide(); }

    // Selects a root row of tree k, as the press before a release or drag would. The handlers
    // called directly get the tree but no item, so a test has to select first.
    TElTreeItem* Select(int k, int row)
    {
        TElTreeItem* item = Tree(k)->Items().RootItem(row);
        Tree(k)->SetSelected(item);
        return item;
    }
    // Measures root row 0, so tree k must hold at least one row.
    int RowHeight(int k) { return Tree(k)->ItemRect(Tree(k)->Items().RootItem(0)).height(); }

    std::vector<int32_t> ran;
    int saves = 0;
};

TEST_F(SideBar, ALeftReleaseRunsTheToolOnceAtTheTimerTick)
{
    Bar().ShowSection(Bar().FHeaders[3]);
    TElTreeItem* item = Tree(3)->Items().RootItem(1);
    ASSERT_TRUE(devodirtest::WaitUntil([&] {
        QApplication::processEvents();
        return Tree(3)->isVisible() && Tree(3)->ItemRect(item).height() > 0;
    })) << "the section's tree did not show its rows";
    // Real mouse events at the middle of row 1 go through the tree's own handling, unlike the
    // tests that call TreeMouseUp directly.
    const QPoint at = Tree(3)->ItemRect(item).center();
    for (const auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, QPointF(at), Tree(3)->viewport()->mapToGlobal(QPointF(at)), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(Tree(3)->viewport(), &event);
    }
    ASSERT_NE(ClickTimer, nullptr);
    // The release has only armed the timer: the item is remembered and nothing has run. No events
    // are processed from here to the tick, so the timer cannot fire by itself in between.
    EXPECT_TRUE(ClickTimer->Enabled());
    EXPECT_EQ(ClickTimer->Interval(), 100u);
    EXPECT_EQ(ClickedItem, item);
    EXPECT_TRUE(ran.empty());
    Bar().ClickTimerTimer();
    // The tool's number is the Tag of the clicked item.
    EXPECT_EQ(ran, std::vector<int32_t>{static_cast<int32_t>(item->Tag)});
    EXPECT_FALSE(ClickTimer->Enabled());
    // A second tick without a new click must leave the count at one.
    Bar().ClickTimerTimer();
    EXPECT_EQ(ran.size(), 1u);
}

TEST_F(SideBar, RightAndMiddleReleasesRunNothing)
{
    Select(2, 0);
    for (const Qt::MouseButton button : {Qt::RightButton, Qt::MiddleButton}) {
        Bar().TreeMouseUp(Tree(2), button, 5, 5);
        EXPECT_FALSE(ClickTimer->Enabled());
        // The tick is forced although the timer is off, which shows that no click was remembered
        // either.
        Bar().ClickTimerTimer();
    }
    EXPECT_TRUE(ran.empty());
}

TEST_F(SideBar, ADragStartCancelsAPendingClickAndShowsTheFavourites)
{
    Bar().ShowSection(Bar().FHeaders[5]);
    Select(5, 2);
    // Leaves a click pending in section 5, which the drag start must take back. Otherwise dragging
    // a tool would also run it.
    Bar().TreeMouseUp(Tree(5), Qt::LeftButton, 5, 5);
    Bar().TreeStartDrag(Tree(5));
    EXPECT_FALSE(ClickTimer->Enabled());
    EXPECT_EQ(ClickedItem, nullptr);
    // Section 0 comes to the front so that the favourites can be dropped on while the drag is
    // under way.
    EXPECT_EQ(Bar().CurrentSection(), 0);
    EXPECT_TRUE(Tree(0)->isVisible());
    Bar().ClickTimerTimer();
    EXPECT_TRUE(ran.empty());
}

TEST_F(SideBar, AnItemGoneBeforeTheTickRunsNothing)
{
    Select(1, 0);
    Bar().TreeMouseUp(Tree(1), Qt::LeftButton, 5, 5);
    // Refilling the trees while the click is pending takes the clicked item away. The tick must
    // then run nothing instead of reading the item that is gone.
    window->FillToolTrees(nullptr, true);
    Bar().ClickTimerTimer();
    EXPECT_TRUE(ran.empty());
}

TEST_F(SideBar, DropsOnTheFavouritesPlaceTheToolAfterTheRowAndAlwaysSave)
{
    struct Case
    {
        const char* name;
        int favourites;  // before the drop
        int from;        // -1: a tool of tree 4
        int row;         // the row dropped on (its middle)
        std::vector<std::string> expected;
    };
    // A dropped tool goes after the row under the pointer, or to the end below the rows. With five
    // favourites, F3 dropped on row 0 leaves its place and follows F0: F0, F3, F1, F2, F4. With
    // three, F0 dropped at row 7 goes last: F1, F2, F0.
    const Case cases[] = {
        {"tool on the first row", 2, -1, 0, {"F0", "T", "F1"}},
        {"tool on an empty tree", 0, -1, 0, {"T"}},
        {"tool below the rows", 2, -1, 6, {"F0", "F1", "T"}},
        {"index 0 onto itself", 4, 0, 0, {"F0", "F1", "F2", "F3"}},
        {"index 3 onto row 0", 5, 3, 0, {"F0", "F3", "F1", "F2", "F4"}},
        {"index 0 below the rows", 3, 0, 7, {"F1", "F2", "F0"}},
    };
    // Gives the added row the caption T whatever the tool is called, so it can be told from the F
    // rows. The tool number is passed on unchanged for the Tag check.
    Bar().AddToolItemCall = [this](TElTree* tree, int32_t tool, const TQVString&) {
        return window->AddToolItem(tree, tool, "T");
    };
    for (const Case& c : cases) {
        Tree(0)->Items().Clear();
        for (int i = 0; i < c.favourites; ++i)
            window->AddToolItem(Tree(0), 100 + i, "F" + std::to_string(i));
        TElTree* source = c.from < 0 ? Tree(4) : Tree(0);
        TElTreeItem* dragged = Select(c.from < 0 ? 4 : 0, c.from < 0 ? 1 : c.from);
        // The pointer is over the favourites: their rows give the place.
        const int h = c.favourites > 0 ? RowHeight(0) : source->ItemRect(dragged).height();
        ASSERT_GT(h, 0) << c.name;
        saves = 0;
        // Aims at the middle of the row. With h = 20, row 6 gives y = 130, well below two
        // favourites that end at 40.
        Bar().FavouritesDragDrop(Tree(0), source, 10, c.row * h + h / 2);
        EXPECT_EQ(Captions(Tree(0)), c.expected) << c.name;
        // One save for each drop, also where a row dropped onto itself leaves the order as it was.
        EXPECT_EQ(saves, 1) << c.name;
        if (c.from < 0) {
            TElTreeItem* added = nullptr;
            for (int i = 0; i < Tree(0)->Items().RootCount(); ++i)
                if (Tree(0)->Items().RootItem(i)->Text() == "T")
                    added = Tree(0)->Items().RootItem(i);
            ASSERT_NE(added, nullptr) << c.name;
            EXPECT_EQ(added->Tag, dragged->Tag) << c.name;
        }
    }
    // A drop on another tree moves nothing but stores all the same.
    saves = 0;
    Bar().FavouritesDragDrop(Tree(2), Tree(4), 10, 10);
    EXPECT_EQ(saves, 1);
}

// A favourite whose name wraps onto two lines makes its row taller than
// the others: a drop lands after the row under the pointer all the same.
TEST_F(SideBar, ADropBelowAFavouriteOfTwoLinesLandsAfterTheRowUnderThePointer)
{
    Bar().AddToolItemCall = [this](TElTree* tree, int32_t tool, const TQVString&) {
        return window->AddToolItem(tree, tool, "T");
    };
    Tree(0)->Items().Clear();
    // The two escapes are the UTF-8 bytes of ö. The s after them is no hex digit, so the second
    // escape ends there.
    window->AddToolItem(Tree(0), 100, "Alle Annotationen L\xC3\xB6schen auf allen Bildern der Serie");
    window->AddToolItem(Tree(0), 101, "F1");
    window->AddToolItem(Tree(0), 102, "F2");
    Bar().ShowSection(Bar().FHeaders[0]);
    // Gives the rows the heights their captions need. The wait below goes on until the wrapped row
    // really is taller than its neighbour.
    Bar().FitRowsToCaptions();
    const auto row = [this](int i) { return Tree(0)->ItemRect(Tree(0)->Items().RootItem(i)); };
    ASSERT_TRUE(devodirtest::WaitUntil([&] {
        QApplication::processEvents();
        return row(0).height() > row(1).height();
    })) << "the long name did not wrap onto a taller row";
    // Takes the place from the row's real rectangle. With rows of 40 and 20 pixels the middle of
    // F1 is y = 50; counting in rows of 20 would give row 2 and put the tool after F2.
    const QRect second = row(1);
    Select(4, 1);
    Bar().FavouritesDragDrop(Tree(0), Tree(4), 10, second.center().y());
    const std::vector<std::string> captions = Captions(Tree(0));
    ASSERT_EQ(captions.size(), 4u);
    EXPECT_EQ(captions[1], "F1");
    EXPECT_EQ(captions[2], "T") << "the tool landed after the row below the pointer";
    EXPECT_EQ(captions[3], "F2");
}

TEST_F(SideBar, HeadersStackAboveAndBelowTheShownTree)
{
    const int h = Bar().FHeaders[0]->height();
    EXPECT_EQ(h, 2 * (DefaultFontSize + TreeBigFontSizeDiff));
    // The first, a middle and the last section: with 0 the other seven headers stand below the
    // tree, with 7 none does.
    for (const int k : {0, 3, 7}) {
        Bar().ShowSection(Bar().FHeaders[static_cast<size_t>(k)]);
        const int H = Bar().height();
        for (int i = 0; i < 8; ++i) {
            // Headers up to the shown one stack from the top, the others from the bottom. For
            // section 3, header 3 is at 3h, header 4 at H - 4h and header 7 at H - h.
            const int expected = i <= k ? i * h : H - (8 - i) * h;
            EXPECT_EQ(Bar().FHeaders[static_cast<size_t>(i)]->y(), expected) << "section " << k << " header " << i;
        }
        // The tree fills what the eight headers leave. For section 3 it starts at 4h and is H - 8h
        // high, so it ends at H - 4h, where header 4 begins.
        EXPECT_EQ(Tree(k)->geometry(), QRect(0, (k + 1) * h, Bar().width(), H - 8 * h)) << k;
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(Tree(i)->isVisible(), i == k) << "section " << k << " tree " << i;
        EXPECT_EQ(Bar().FCurrentHeader, Bar().FHeaders[static_cast<size_t>(k)]);
    }
}

TEST_F(SideBar, CollapsingShortensTheCaptionsAndIsStored)
{
    ASSERT_EQ(Bar().FToggleButton->Caption(), ">>");
    const int expanded = Bar().FExpandedWidth;
    EXPECT_EQ(Bar().width(), expanded);
    EXPECT_EQ(Bar().FCollapsedWidth, 60);
    Bar().ShowSection(Bar().FHeaders[2]);

    Bar().ToggleCollapsed(Bar().FToggleButton);
    EXPECT_TRUE(devodirtest::WaitUntil([&] {
        QApplication::processEvents();
        return Bar().width() == 60;
    })) << "the bar did not collapse";
    EXPECT_EQ(Bar().FToggleButton->Caption(), "<<");
    EXPECT_EQ(Bar().width(), 60);
    EXPECT_EQ(Bar().FToggleButton->x(), 60 - 30 + 2);
    const QString favourites = QString::fromStdString(GetUiText(515));
    // Collapsed, the favourites keep one letter and four blanks, the other headers two letters and
    // three blanks.
    EXPECT_EQ(Bar().FHeaders[0]->Caption(), (favourites.left(1) + "    ").toStdString());
    for (size_t k = 1; k < 8; ++k) {
        const QString full = QString::fromStdString(GetUiText(KVSideBar::HeaderTexts[k]));
        EXPECT_EQ(Bar().FHeaders[k]->Caption(), (full.left(2) + "   ").toStdString()) << k;
    }
    EXPECT_EQ(Bar().CurrentSection(), 2);
    // The default -1 is neither of the stored values, so a missing entry fails here instead of
    // passing for 0 or 1.
    EXPECT_EQ(TIniFile(ConfigFile("zuvor.ini")).ReadInteger("ViewerSettings", "HideSideBar", -1), 1);

    Bar().ToggleCollapsed(Bar().FToggleButton);
    EXPECT_EQ(Bar().FToggleButton->Caption(), ">>");
    EXPECT_EQ(Bar().width(), expanded);
    for (size_t k = 0; k < 8; ++k)
        EXPECT_EQ(Bar().FHeaders[k]->Caption(), GetUiText(KVSideBar::HeaderTexts[k])) << k;
    EXPECT_EQ(Bar().CurrentSection(), 2);
    EXPECT_EQ(TIniFile(ConfigFile("zuvor.ini")).ReadInteger("ViewerSettings", "HideSideBar", -1), 0);
}

TEST_F(SideBar, AWindowBuiltWithHideSideBarStartsCollapsed)
{
    Keep<bool> hidden(HideSideBar, true);
    TNavigationForm other(nullptr);
    EXPECT_EQ(other.SideBar->width(), 60);
    EXPECT_EQ(other.SideBar->FToggleButton->Caption(), "<<");
    // A bar that starts collapsed must still know its full width, or expanding it later would have
    // nothing to return to.
    EXPECT_EQ(other.SideBar->FExpandedWidth, Bar().FExpandedWidth);
    // The second form is destroyed when this test ends, so the global is set to the fixture's
    // window, which lives on.
    NavigationForm = window.get();
}

TEST_F(SideBar, AToolDraggedWithTheMouseLandsAfterTheFavouriteItWasDroppedOn)
{
    window->AddToolItem(Tree(0), 100, "F0");
    window->AddToolItem(Tree(0), 110, "F1");
    Bar().AddToolItemCall = [this](TElTree* tree, int32_t tool, const TQVString& caption) {
        return window->AddToolItem(tree, tool, caption);
    };
    Bar().ShowSection(Bar().FHeaders[6]);
    ASSERT_TRUE(devodirtest::WaitUntil([&] {
        QApplication::processEvents();
        return Tree(6)->isVisible() && Tree(6)->ItemRect(Tree(6)->Items().RootItem(4)).height() > 0;
    })) << "the tools' section did not show its rows";
    // The pointer is over the favourites once they are shown.
    InProgramDrag::WidgetAt = [this](const QPoint&) -> QWidget* {
        return Tree(0)->isVisible() ? Tree(0)->viewport() : Tree(6)->viewport();
    };
    TElTreeItem* tool = Tree(6)->Items().RootItem(4);
    const QPoint press = Tree(6)->ItemRect(tool).center();
    const int h = Tree(6)->ItemRect(tool).height();
    // Events keep going to the tool tree's viewport, even after the favourites are shown, because
    // in Qt the widget that got the press receives the mouse until the release. Positions are
    // therefore in that viewport's coordinates.
    const auto send = [this](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
        QMouseEvent event(type, QPointF(at), Tree(6)->viewport()->mapToGlobal(QPointF(at)), button, held,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(Tree(6)->viewport(), &event);
    };
    send(QEvent::MouseButtonPress, press, Qt::LeftButton, Qt::LeftButton);
    // Three times Qt's drag distance is clearly past the threshold, so this move starts the drag.
    send(QEvent::MouseMove, press + QPoint(0, 3 * QApplication::startDragDistance()), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(Bar().CurrentSection(), 0);
    // Released over the middle of the favourites' first row.
    const QPoint onFirstRow = Tree(6)->viewport()->mapFromGlobal(Tree(0)->viewport()->mapToGlobal(QPoint(10, h / 2)));
    send(QEvent::MouseMove, onFirstRow, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, onFirstRow, Qt::LeftButton, Qt::NoButton);
    // The hook is shared beyond this test and its lambda holds this fixture, so the real lookup is
    // put back before the fixture goes.
    InProgramDrag::WidgetAt = [](const QPoint& global) { return QApplication::widgetAt(global); };

    EXPECT_EQ(Captions(Tree(0)), (std::vector<std::string>{"F0", tool->Text(), "F1"}));
    EXPECT_EQ(Tags(Tree(0))[1], tool->Tag);
    EXPECT_EQ(saves, 1);
    // The press and release of a drag are no click.
    EXPECT_EQ(ClickedItem, nullptr);
    Bar().ClickTimerTimer();
    EXPECT_TRUE(ran.empty());
}

TEST_F(SideBar, TheContextMenuOpensForATreeWithASelectedItem)
{
    bool handled = false;
    Bar().TreeContextPopup(Tree(2), QPoint(5, 5), handled);
    // Without a selected item the request still counts as handled, yet no menu opens.
    EXPECT_TRUE(handled);
    EXPECT_EQ(window->PopupMenu1->ShownMenu(), nullptr);

    Select(2, 1);
    handled = false;
    Bar().TreeContextPopup(Tree(2), QPoint(5, 5), handled);
    EXPECT_TRUE(handled);
    // The menu records the tree it was opened for, since the one menu serves whichever tree asked.
    EXPECT_EQ(window->PopupMenu1->PopupComponent, Tree(2));
    ASSERT_NE(window->PopupMenu1->ShownMenu(), nullptr);
    EXPECT_EQ(window->PopupMenu1->Items().Count(), 2);
    EXPECT_TRUE(window->PopupMenu1->Items().Items(0)->Enabled);
    window->PopupMenu1->CloseMenu();
}

} // namespace

// "Alle Annotationen Löschen" read "Alle Annotationen Lö…" in three rows
// alike: the bar is narrower than its longest tool names, and made wider it
// covered the viewers' images. In a window built at the normal and at the
// largest text size, each row is as tall as its name needs on the lines the
// bar's width gives beside its icon (broken at blanks, and inside a word
// only where the word alone is wider than a line), and the bar keeps the
// width it was made with.
TEST_F(SideBar, EveryToolRowShowsItsNameWholeInTheBarsOwnWidth)
{
    constexpr int LargestTextSize = 22;
    const QImage canvas(1, 1, QImage::Format_RGB32);
    for (const int size : {DefaultFontSize, LargestTextSize}) {
        // Must be set before the form is built, as the form is made at this text size. Keep puts
        // the old value back at the end of the round.
        Keep<int32_t> keep(DefaultFontSize, size);
        TNavigationForm form(nullptr);
        KVSideBar& bar = *form.SideBar;
        ASSERT_NE(bar.FSkin, nullptr);
        // Noted before the trees are filled, so the check at the end shows that long names did not
        // widen the bar.
        const int width = bar.width();
        form.FillToolTrees(&bar, true);
        form.show();
        ASSERT_TRUE(devodirtest::WaitUntil([&] {
            QApplication::processEvents();
            return bar.isVisible();
        })) << "the navigation window did not show its side bar";
        size_t tall = 0;
        for (int k = 0; k < 8; ++k) {
            // Shown, a section's tree takes the text size.
            bar.ShowSection(bar.FHeaders[static_cast<size_t>(k)]);
            // Taken from this form's own bar, since Tree(k) belongs to the fixture's window.
            TElTree* tree = bar.FTrees[static_cast<size_t>(k)];
            ASSERT_TRUE(devodirtest::WaitUntil([&] {
                QApplication::processEvents();
                return tree->isVisible();
            })) << "section " << k << " did not show its tree";
            ASSERT_EQ(tree->font().pointSize(), size + TreeBigFontSizeDiff);
            const QFontMetrics metrics(tree->font(), &canvas);
            for (int32_t i = 0; i < tree->Items().Count(); ++i) {
                TElTreeItem* item = tree->Items().Item(i);
                const QString caption = QString::fromStdString(item->Text());
                // What the caption's width holds besides the text, such as the icon. If
                // CaptionWidth gives 130 and the text alone takes 100, left is 30, and a viewport
                // of 150 leaves room for lines of 120.
                const int left = tree->CaptionWidth(item) - metrics.horizontalAdvance(caption);
                const int room = tree->viewport()->width() - left;
                QTextLayout layout(caption, tree->font(), &canvas);
                QTextOption option;
                option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
                layout.setTextOption(option);
                layout.beginLayout();
                qreal height = 0;
                int shown = 0;
                // Lays the name out anew, independently of the bar, until createLine has no text
                // left and returns an invalid line.
                for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                    line.setLineWidth(room);
                    EXPECT_LE(line.naturalTextWidth(), room) << size << " pt, tree " << k << ": " << item->Text();
                    height += line.height();
                    shown += line.textLength();
                }
                layout.endLayout();
                const std::string where = std::to_string(size) + " pt, tree " + std::to_string(k) + ": " + item->Text();
                // The lines together must hold each character of the name, and the row must be at
                // least as tall as the lines.
                EXPECT_EQ(shown, caption.size()) << where;
                EXPECT_LE(height, tree->ItemRect(item).height()) << where;
                tall += layout.lineCount() > 1 ? 1 : 0;
            }
        }
        // The long names are there to be shown on two lines.
        EXPECT_GE(tall, 3u) << size << " pt";
        EXPECT_EQ(bar.width(), width) << size << " pt";
        form.hide();
    }
    // Each round's form is gone by now, so the global goes back to the fixture's window.
    NavigationForm = window.get();
}
