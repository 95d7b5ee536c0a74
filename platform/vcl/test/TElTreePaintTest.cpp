#include "TElTree.h"
#include "TImageList.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTest>
#include <QTreeWidgetItem>

#include <gtest/gtest.h>

namespace {

struct PaintedTree : testing::Test
{
    PaintedTree()
    {
        tree.resize(300, 200);
        tree.GradientBackground = true;
        tree.GradientStartColor = QColor(28, 55, 55);
        tree.GradientEndColor = QColor(57, 113, 113);
        tree.TextColor = Qt::white;
        tree.FocusedSelectColor = Qt::black;
        tree.HideSelectColor = QColor(64, 130, 130);
        tree.HideSelection = true;
        tree.SetItemIndent(15);
        tree.PlusPicture = QImage(9, 9, QImage::Format_RGB32);
        tree.PlusPicture.fill(QColor(0, 0, 255));   // key colour: transparent
        tree.PlusPicture.setPixel(4, 4, qRgb(255, 0, 0));
        parent = tree.Items().AddChild(nullptr, "Patient");
        child = tree.Items().AddChild(parent, "Studie");
        child->SetOwnerHeight(false);
        child->SetHeight(41);
    }
    TElTree tree;
    TElTreeItem* parent = nullptr;
    TElTreeItem* child = nullptr;
};

TEST_F(PaintedTree, RowPictureHasGradientPlusMarkAndPostDrawOnTop)
{
    QRect seen;
    QColor below;
    tree.OnItemPostDraw = [&](TElTree* sender, TElRowCanvas& canvas, const QRect& r, TElTreeItem* item) {
        EXPECT_EQ(sender, &tree);
        if (item != child)
            return;
        seen = r;
        // What the tree painted is there to be read.
        below = canvas.Image.pixelColor(r.left() + 1, 1);
        canvas.Image.setPixel(r.left(), 0, qRgb(1, 2, 3));
    };
    const QImage row = tree.PaintRow(child, false);
    ASSERT_EQ(row.size(), QSize(300, 41));
    EXPECT_EQ(seen, QRect(30, 0, 270, 41)); // level 1: text cell after two indents
    EXPECT_EQ(below.red(), row.pixelColor(31, 1).red());
    EXPECT_EQ(row.pixel(30, 0), qRgb(1, 2, 3));
    // The gradient runs from the start colour at the left edge to the end colour.
    EXPECT_LE(std::abs(row.pixelColor(0, 20).green() - 55), 1);
    EXPECT_LE(std::abs(row.pixelColor(299, 20).green() - 113), 1);

    const QImage parentRow = tree.PaintRow(parent, false);
    const int y = (parentRow.height() - 9) / 2 + 4;
    EXPECT_EQ(parentRow.pixel(3 + 4, y), qRgb(255, 0, 0));
    // The blue of the plus picture is left out.
    EXPECT_NE(parentRow.pixel(3 + 1, y), qRgb(0, 0, 255));
}

// A caption with a line break (a patient name with CR LF from a file or an
// index) is drawn on its own row, on one line: as the text with a blank.
TEST_F(PaintedTree, ALineBreakInACaptionShowsAsOneBlank)
{
    for (const char* broken : {"Zeile\r\nZwei", "Zeile\nZwei", "Zeile\rZwei"}) {
        child->SetText("Zeile Zwei");
        const QImage oneLine = tree.PaintRow(child, false);
        child->SetText(broken);
        EXPECT_EQ(tree.PaintRow(child, false), oneLine) << broken;
    }
}

TEST_F(PaintedTree, TheItemsPictureStandsBeforeTheCaption)
{
    TImageList images;
    images.SetSize(12, 12);
    QImage green(12, 12, QImage::Format_RGB32);
    green.fill(QColor(255, 0, 255)); // mask colour
    for (int y = 2; y < 10; ++y)
        for (int x = 2; x < 10; ++x)
            green.setPixel(x, y, qRgb(0, 200, 0));
    images.AddMasked(green, green.pixelColor(0, 0));
    const QImage without = tree.PaintRow(child, false);
    tree.Images = &images;
    child->ImageIndex = 0;
    const QImage with = tree.PaintRow(child, false);
    const int left = tree.TextCellLeft(1) + 2;
    const int top = (41 - 12) / 2;
    EXPECT_EQ(with.pixel(left + 5, top + 5), qRgb(0, 200, 0));
    // The mask colour lets the row show through.
    EXPECT_EQ(with.pixel(left, top), without.pixel(left, top));
    // The caption moved right by the picture and a gap.
    EXPECT_NE(with.copy(left + 16, 0, 60, 41), without.copy(left + 16, 0, 60, 41));
    // An index without a picture draws the row as before.
    child->ImageIndex = 3;
    EXPECT_EQ(tree.PaintRow(child, false), without);
}

// A caption too long for the row ends in an ellipsis, painted as the
// shortened caption would be.
TEST_F(PaintedTree, ACaptionTooLongForTheRowEndsInAnEllipsis)
{
    const QString longCaption = QStringLiteral("Alle Annotationen L\u00F6schen auf allen Bildern der Serie");
    const int captionWidth = tree.width() - (tree.TextCellLeft(1) + 2);
    const QString shortened = QFontMetrics(tree.font()).elidedText(longCaption, Qt::ElideRight, captionWidth);
    ASSERT_NE(shortened, longCaption);
    ASSERT_TRUE(shortened.endsWith(QChar(0x2026)));
    child->SetText(shortened.toStdString());
    const QImage expected = tree.PaintRow(child, false);
    child->SetText(longCaption.toStdString());
    EXPECT_EQ(tree.PaintRow(child, false), expected);
}

// In a tree with word wrap on, a caption too long for its row's width shows
// whole on two lines where the row is tall enough for them, and in an
// ellipsis where it is not; without word wrap it ends in its ellipsis.
TEST_F(PaintedTree, WithWordWrapALongCaptionShowsOnTheLinesItsRowHas)
{
    const QString longCaption = QStringLiteral("Alle Annotationen L\u00F6schen");
    const QFontMetrics metrics(tree.font());
    const int captionWidth = metrics.horizontalAdvance(longCaption) * 3 / 4;
    tree.resize(tree.TextCellLeft(1) + 2 + captionWidth, 200);
    const QString shortened = metrics.elidedText(longCaption, Qt::ElideRight, captionWidth);
    ASSERT_TRUE(shortened.endsWith(QChar(0x2026)));
    // The text lines of a row picture: runs of pixel rows with white text.
    const auto textLines = [](const QImage& row) {
        int lines = 0;
        bool before = false;
        for (int y = 0; y < row.height(); ++y) {
            bool lit = false;
            for (int x = 0; x < row.width() && !lit; ++x)
                lit = qRed(row.pixel(x, y)) > 200;
            lines += lit && !before ? 1 : 0;
            before = lit;
        }
        return lines;
    };
    child->SetHeight(3 * metrics.height());
    child->SetText(shortened.toStdString());
    const QImage elided = tree.PaintRow(child, false);
    child->SetText(longCaption.toStdString());
    EXPECT_EQ(tree.PaintRow(child, false), elided) << "without word wrap";

    tree.setWordWrap(true);
    const QImage wrapped = tree.PaintRow(child, false);
    EXPECT_NE(wrapped, elided);
    EXPECT_EQ(textLines(wrapped), 2);
    // One line high, the row has no room for a second line.
    child->SetHeight(metrics.height() + 4);
    child->SetText(shortened.toStdString());
    const QImage oneLine = tree.PaintRow(child, false);
    child->SetText(longCaption.toStdString());
    EXPECT_EQ(tree.PaintRow(child, false), oneLine);
    EXPECT_EQ(textLines(oneLine), 1);
}

// On the screen, with more rows than the view holds, the vertical scroll bar
// takes the right of the tree: a long caption ends in its ellipsis before
// the bar rather than under it.
TEST_F(PaintedTree, OnTheScreenALongCaptionEndsBeforeTheScrollBar)
{
    parent->Expand(false);
    for (int i = 0; i < 40; ++i)
        tree.Items().AddChild(nullptr, "Zeile " + std::to_string(i));
    tree.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return tree.verticalScrollBar()->isVisible(); }, 60000))
        << "the vertical scroll bar did not show";
    ASSERT_LT(tree.viewport()->width(), tree.width() - 10);
    const QString longCaption = QStringLiteral("PHANTOM \u00DCBUNG  *01.01.1970  (DEMO-0001) PHANTOM \u00DCBUNG  "
                                               "*01.01.1970  (DEMO-0001)");
    const int shownWidth = tree.viewport()->width() - (tree.TextCellLeft(1) + 2);
    const QString shortened = QFontMetrics(tree.font()).elidedText(longCaption, Qt::ElideRight, shownWidth);
    ASSERT_TRUE(shortened.endsWith(QChar(0x2026)));
    child->SetText(shortened.toStdString());
    const QImage expected = tree.PaintRow(child, false);
    child->SetText(longCaption.toStdString());
    EXPECT_EQ(tree.PaintRow(child, false), expected);
}

// Blanks wider than the row are nothing to go on: rows whose caption is a
// run of blanks (rows that draw themselves) paint as an empty caption, with
// no ellipsis; a caption followed by blanks paints as the caption alone.
TEST_F(PaintedTree, TrailingBlanksWiderThanTheRowPaintNoEllipsis)
{
    child->SetText("");
    const QImage empty = tree.PaintRow(child, false);
    child->SetText("Serie");
    const QImage word = tree.PaintRow(child, false);
    for (const auto& [caption, expected] : {std::pair{std::string(122, ' '), &empty},
                                           {"Serie" + std::string(122, ' '), &word}}) {
        child->SetText(caption);
        EXPECT_EQ(tree.PaintRow(child, false), *expected) << caption.size();
    }
}

TEST_F(PaintedTree, SelectionColoursFollowTheFocus)
{
    tree.SetSelected(child);
    QColor text;
    tree.OnItemPostDraw = [&](TElTree*, TElRowCanvas& canvas, const QRect&, TElTreeItem*) { text = canvas.TextColor; };
    const QImage focused = tree.PaintRow(child, true);
    EXPECT_EQ(focused.pixel(100, 5), qRgb(0, 0, 0));
    EXPECT_EQ(text, tree.FocusedSelectTextColor);
    // Unfocused with HideSelection: the gradient shows.
    const QImage hidden = tree.PaintRow(child, false);
    EXPECT_NE(hidden.pixel(100, 5), qRgb(0, 0, 0));
    EXPECT_EQ(text, tree.TextColor);
    tree.HideSelection = false;
    const QImage unfocused = tree.PaintRow(child, false);
    EXPECT_EQ(unfocused.pixel(100, 5), qRgb(64, 130, 130));
    // Left of the text cell the selection is not painted.
    EXPECT_NE(unfocused.pixel(5, 5), qRgb(64, 130, 130));
}

TEST_F(PaintedTree, TheViewPaintsThroughTheRowPicture)
{
    parent->Expand(false);
    int posts = 0;
    tree.OnItemPostDraw = [&](TElTree*, TElRowCanvas&, const QRect&, TElTreeItem*) { ++posts; };
    QImage shot(tree.size(), QImage::Format_RGB32);
    tree.render(&shot);
    EXPECT_EQ(posts, 2);
}

TEST_F(PaintedTree, MouseDoubleClickAndResizeReachTheirHandlers)
{
    tree.show();
    parent->Expand(false);
    std::vector<std::string> calls;
    tree.OnMouseDown = [&](TElTree*, Qt::MouseButton b, Qt::KeyboardModifiers, int32_t x, int32_t y) {
        calls.push_back((b == Qt::RightButton ? "right " : "left ") + std::to_string(x) + "," + std::to_string(y));
    };
    tree.OnDblClick = [&](TElTree*) { calls.push_back("dbl"); };
    tree.OnResize = [&](TElTree*) { calls.push_back("resize"); };
    const QPoint p = tree.ItemRect(parent).center();
    QTest::mouseClick(tree.viewport(), Qt::RightButton, Qt::NoModifier, p);
    QTest::mouseDClick(tree.viewport(), Qt::LeftButton, Qt::NoModifier, p);
    tree.resize(310, 200);
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls[0], "right " + std::to_string(p.x()) + "," + std::to_string(p.y()));
    EXPECT_NE(std::find(calls.begin(), calls.end(), "dbl"), calls.end());
    EXPECT_EQ(calls.back(), "resize");
    // No expansion by double click.
    EXPECT_TRUE(parent->Expanded());
}

// An owner drawing that fills its whole cell (as the navigator's rows do)
// leaves the check box visible, and a click on the box as drawn ticks the
// item and reaches the check handler; a second click clears it. On the
// skin's dark ground the box not ticked is an empty frame in the rows' text
// colour, the ground inside it (a white square there read as a light patch,
// not as an empty box); the ticked box is white with a dark tick.
TEST_F(PaintedTree, ACheckBoxStaysVisibleUnderTheOwnerDrawingAndTakesTheClickWhereItIsDrawn)
{
    tree.show();
    parent->Expand(false);
    child->SetShowCheckBox(true);
    tree.OnItemPostDraw = [](TElTree*, TElRowCanvas& canvas, const QRect& r, TElTreeItem*) {
        QPainter(&canvas.Image).fillRect(r, QColor(255, 0, 0));
    };
    std::vector<bool> ticks;
    tree.OnItemChecked = [&](TElTree*, TElTreeItem* item) { ticks.push_back(item->Checked()); };
    const QRect box = tree.CheckBoxRect(child);
    ASSERT_FALSE(box.isNull());
    EXPECT_GE(box.left(), tree.TextCellLeft(1));
    const QRect row = tree.ItemRect(child);
    const QPoint centre(box.center().x(), row.top() + row.height() / 2);

    // Not ticked: a white frame round the row's dark ground, not the
    // owner's red.
    QImage shot(tree.viewport()->size(), QImage::Format_RGB32);
    tree.viewport()->render(&shot);
    EXPECT_LT(qGray(shot.pixel(centre)), 100) << "the box not ticked is filled";
    EXPECT_NE(shot.pixel(centre), qRgb(255, 0, 0));
    EXPECT_EQ(shot.pixel(box.left(), centre.y()), qRgb(255, 255, 255));
    EXPECT_EQ(shot.pixel(box.right(), centre.y()), qRgb(255, 255, 255));
    // The owner's cell starts right of the box's cell.
    const int cellEnd = std::max(tree.TextCellLeft(1) + TElTree::CheckBoxCellWidth, box.right() + 4);
    EXPECT_NE(shot.pixel(cellEnd - 1, centre.y()), qRgb(255, 0, 0));
    EXPECT_EQ(shot.pixel(cellEnd + 1, centre.y()), qRgb(255, 0, 0));

    QTest::mouseClick(tree.viewport(), Qt::LeftButton, Qt::NoModifier, centre);
    EXPECT_TRUE(child->Checked());
    tree.viewport()->render(&shot);
    // Ticked: the white box with its dark frame and a tick in it.
    EXPECT_EQ(shot.pixel(box.left(), centre.y()), qRgb(64, 64, 64));
    EXPECT_EQ(shot.pixel(box.left() + 2, centre.y() - box.height() / 2 + 2), qRgb(255, 255, 255));
    int dark = 0;
    for (int x = box.left() + 2; x < box.right() - 1; ++x)
        for (int y = centre.y() - box.height() / 2 + 2; y < centre.y() + box.height() / 2 - 1; ++y)
            dark += qGray(shot.pixel(x, y)) < 100 ? 1 : 0;
    EXPECT_GT(dark, 3);
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, Qt::NoModifier, centre);
    EXPECT_FALSE(child->Checked());
    EXPECT_EQ((std::vector<bool>{true, false}), ticks);
}

// A mouse event on the tree's rows with the buttons held.
void SendTreeMouse(TElTree& tree, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held)
{
    QMouseEvent event(type, QPointF(at), tree.viewport()->mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(tree.viewport(), &event);
}

TEST_F(PaintedTree, ADragStartsOnceTheHeldLeftButtonMovedPastTheDragDistanceFromAnItem)
{
    tree.show();
    parent->Expand(false);
    TElTreeItem* selectedAtStart = nullptr;
    int starts = 0;
    tree.OnOleDragStart = [&](TElTree* sender) {
        EXPECT_EQ(sender, &tree);
        selectedAtStart = tree.Selected();
        ++starts;
    };
    const int distance = QApplication::startDragDistance();
    const QPoint p = tree.ItemRect(parent).center();

    SendTreeMouse(tree, QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
    SendTreeMouse(tree, QEvent::MouseMove, p + QPoint(distance - 1, distance - 1), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(starts, 0) << "inside the drag distance";
    // Down over the next row: the drag is still of the pressed item.
    SendTreeMouse(tree, QEvent::MouseMove, tree.ItemRect(child).center(), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(selectedAtStart, parent);
    SendTreeMouse(tree, QEvent::MouseMove, p + QPoint(0, 3 * distance), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(starts, 1) << "once per press";
    SendTreeMouse(tree, QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);

    // Across alone is enough.
    SendTreeMouse(tree, QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
    SendTreeMouse(tree, QEvent::MouseMove, p + QPoint(distance, 0), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(starts, 2);
    SendTreeMouse(tree, QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
}

struct NoDragCase
{
    const char* name;
    Qt::MouseButton pressed;
    bool onItem;
    bool releasedFirst;
};

void PrintTo(const NoDragCase& c, std::ostream* out)
{
    *out << c.name;
}

class NoDrag : public PaintedTree, public testing::WithParamInterface<NoDragCase>
{
};

TEST_P(NoDrag, StartsNoDrag)
{
    tree.show();
    int starts = 0;
    tree.OnOleDragStart = [&](TElTree*) { ++starts; };
    const int distance = QApplication::startDragDistance();
    // Below the last row lies no item.
    const QPoint p = GetParam().onItem ? tree.ItemRect(parent).center() : QPoint(50, 180);
    const Qt::MouseButton button = GetParam().pressed;

    SendTreeMouse(tree, QEvent::MouseButtonPress, p, button, button);
    if (GetParam().releasedFirst) {
        SendTreeMouse(tree, QEvent::MouseButtonRelease, p, button, Qt::NoButton);
        SendTreeMouse(tree, QEvent::MouseMove, p + QPoint(3 * distance, 0), Qt::NoButton, Qt::NoButton);
    } else {
        SendTreeMouse(tree, QEvent::MouseMove, p + QPoint(3 * distance, 3 * distance), Qt::NoButton, button);
    }
    SendTreeMouse(tree, QEvent::MouseButtonRelease, p, button, Qt::NoButton);
    EXPECT_EQ(starts, 0);
}

INSTANTIATE_TEST_SUITE_P(Presses, NoDrag,
                         testing::Values(NoDragCase{"RightButtonOnAnItem", Qt::RightButton, true, false},
                                         NoDragCase{"LeftButtonBelowTheRows", Qt::LeftButton, false, false},
                                         NoDragCase{"MovedAfterTheRelease", Qt::LeftButton, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PaintedTree, HeaderSectionsAndFocusedItem)
{
    tree.SetShowColumns(true);
    tree.SetHeaderSectionCount(2);
    tree.SetHeaderSectionText(0, "Patient");
    tree.SetHeaderSectionText(1, "Studie");
    tree.SetHeaderSectionWidth(0, 120);
    EXPECT_EQ(tree.HeaderSectionText(1), "Studie");
    EXPECT_EQ(tree.HeaderSectionWidth(0), 120);
    EXPECT_EQ(tree.HeaderSectionText(5), "");
    EXPECT_EQ(tree.ItemFocused(), nullptr);
    tree.SetItemFocused(child);
    EXPECT_EQ(tree.ItemFocused(), child);
}

// Rows changed or made in update mode (no change told to the view one by
// one) show their own heights and captions once the mode ends; out of it,
// every change is told at once.
TEST_F(PaintedTree, RowsChangedInUpdateModeShowOnceItEnds)
{
    tree.show();
    parent->Expand(false);
    ASSERT_EQ(tree.ItemRect(child).height(), 41);
    int told = 0;
    QObject::connect(&tree, &QTreeWidget::itemChanged, [&told] { ++told; });

    // Only changes: no row comes or goes that would lay the view out anyway.
    tree.Items().BeginUpdate();
    child->SetHeight(55);
    child->SetText("Studie 2");
    child->SetHint("Hinweis");
    tree.Items().EndUpdate();
    EXPECT_EQ(told, 0);
    EXPECT_EQ(tree.ItemRect(child).height(), 55);
    ASSERT_EQ(tree.topLevelItem(0)->childCount(), 1);
    EXPECT_EQ(tree.topLevelItem(0)->child(0)->text(0), "Studie 2");
    EXPECT_EQ(tree.topLevelItem(0)->child(0)->toolTip(0), "Hinweis");

    tree.Items().BeginUpdate();
    TElTreeItem* made = tree.Items().AddChild(parent, "Serie");
    made->SetOwnerHeight(false);
    made->SetHeight(68);
    tree.Items().EndUpdate();
    EXPECT_EQ(told, 0);
    EXPECT_EQ(tree.ItemRect(made).height(), 68);
    EXPECT_EQ(tree.ItemRect(made).top(), tree.ItemRect(child).bottom() + 1);

    child->SetHeight(30);
    EXPECT_EQ(told, 1);
    EXPECT_EQ(tree.ItemRect(child).height(), 30);
}

TEST_F(PaintedTree, ExpansionByTheViewReachesTheItem)
{
    QTreeWidgetItem* qt = tree.topLevelItem(0);
    qt->setExpanded(true);
    EXPECT_TRUE(parent->Expanded());
    qt->setExpanded(false);
    EXPECT_FALSE(parent->Expanded());
}

} // namespace

namespace {

TEST(TElTreeColumnPaint, ColumnTextsArePaintedInTheirSectionsWhenTheColumnsAreShown)
{
    TElTree tree;
    tree.resize(400, 100);
    tree.SetHeaderSectionCount(3);
    tree.SetHeaderSectionWidth(0, 100);
    tree.SetHeaderSectionWidth(1, 100);
    tree.SetHeaderSectionWidth(2, 100);
    TElTreeItem* written = tree.Items().AddChild(nullptr, "row");
    written->SetColumnText(1, "WWWWWW");
    TElTreeItem* empty = tree.Items().AddChild(nullptr, "row");
    // The second column text (third section) from x 200 to 300.
    const auto section = [](const QImage& row) { return row.copy(200, 0, 100, row.height()); };
    tree.SetShowColumns(true);
    EXPECT_NE(section(tree.PaintRow(written, false)), section(tree.PaintRow(empty, false)));
    // The first section's caption stays out of the next section.
    EXPECT_EQ(tree.PaintRow(written, false).copy(100, 0, 100, 10), tree.PaintRow(empty, false).copy(100, 0, 100, 10));
    tree.SetShowColumns(false);
    EXPECT_EQ(section(tree.PaintRow(written, false)), section(tree.PaintRow(empty, false)));
}

TEST(TElTreeColumnPaint, AHiddenSectionShowsNoTextAndAnItalicRowDiffersFromAPlainOne)
{
    TElTree tree;
    tree.resize(400, 100);
    tree.SetHeaderSectionCount(3);
    for (int32_t i = 0; i < 3; ++i)
        tree.SetHeaderSectionWidth(i, 100);
    tree.SetShowColumns(true);
    TElTreeItem* written = tree.Items().AddChild(nullptr, "row");
    written->SetColumnText(1, "WWWWWW");
    TElTreeItem* empty = tree.Items().AddChild(nullptr, "row");
    const auto section = [](const QImage& row) { return row.copy(200, 0, 100, row.height()); };
    EXPECT_TRUE(tree.HeaderSectionVisible(2));
    tree.SetHeaderSectionVisible(2, false);
    EXPECT_FALSE(tree.HeaderSectionVisible(2));
    EXPECT_TRUE(tree.header()->isSectionHidden(2));
    EXPECT_EQ(section(tree.PaintRow(written, false)), section(tree.PaintRow(empty, false)));
    EXPECT_EQ(written->ColumnText(1), "WWWWWW");

    // The caption in italics; the mark is the row's own.
    const QImage plain = tree.PaintRow(written, false);
    EXPECT_FALSE(written->Italic());
    written->SetItalic(true);
    EXPECT_NE(tree.PaintRow(written, false).copy(0, 0, 100, plain.height()), plain.copy(0, 0, 100, plain.height()));
    EXPECT_FALSE(empty->Italic());
    written->SetItalic(false);
    EXPECT_EQ(tree.PaintRow(written, false), plain);
}

} // namespace

namespace {

// The caption editor of an editable tree: F2 on the current row opens it, the
// confirmed text becomes the caption (also of a ticked row, whose box still
// takes clicks); a tree that cannot edit, a column text and a double click
// open none.
TEST(TElTreeEditing, F2EditsTheCaptionOnlyOfAnEditableTree)
{
    struct Case
    {
        bool canEdit;
        int column;
        bool doubleClick;
        const char* caption;   // after typing "MPR Sagittal" and Return
    };
    const Case cases[] = {
        {true, 0, false, "MPR Sagittal"},
        {false, 0, false, "mpr obl 5,0mm"},
        {true, 1, false, "mpr obl 5,0mm"},
        {true, 0, true, "mpr obl 5,0mm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.canEdit) + " column " + std::to_string(c.column) +
                     (c.doubleClick ? " double click" : " F2"));
        TElTree tree;
        tree.resize(400, 200);
        tree.SetHeaderSectionCount(2);
        tree.SetShowColumns(true);
        tree.SetCanEdit(c.canEdit);
        TElTreeItem* row = tree.Items().AddChild(nullptr, "mpr obl 5,0mm");
        row->SetColumnText(0, "21");
        row->SetShowCheckBox(true);
        row->SetChecked(true);
        std::vector<std::string> ticks;
        tree.OnItemChecked = [&](TElTree*, TElTreeItem* item) { ticks.push_back(item->Text()); };
        tree.show();
        QTreeWidgetItem* qt = tree.topLevelItem(0);
        tree.setCurrentItem(qt, c.column);
        tree.setFocus();
        if (c.doubleClick)
            QTest::mouseDClick(tree.viewport(), Qt::LeftButton, Qt::NoModifier,
                               tree.visualItemRect(qt).center() + QPoint(40, 0));
        else
            QTest::keyClick(&tree, Qt::Key_F2);
        QLineEdit* editor = tree.viewport()->findChild<QLineEdit*>();
        if (editor != nullptr && editor->isVisible()) {
            editor->selectAll();
            QTest::keyClicks(editor, "MPR Sagittal");
            QTest::keyClick(editor, Qt::Key_Return);
            // The editor hands its text over once the key is done.
            QCoreApplication::processEvents();
        }
        EXPECT_EQ(row->Text(), c.caption);
        EXPECT_EQ(qt->text(0).toStdString(), c.caption);
        EXPECT_EQ(row->ColumnText(0), "21");
        // The box still answers the user's click.
        const QRect box = tree.CheckBoxRect(row);
        const QRect rect = tree.ItemRect(row);
        QTest::mouseClick(tree.viewport(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(box.center().x(), rect.top() + rect.height() / 2));
        EXPECT_FALSE(row->Checked());
        EXPECT_EQ(ticks, std::vector<std::string>{c.caption});
    }
}

} // namespace
