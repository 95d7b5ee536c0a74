// The tool icon grid: its measures, where each position lands, the glyph and
// hint of an icon, and that a click runs the icon's command exactly once.

#include "TestMonitorSetupSupport.h"

#include "LayoutMetrics.h"
#include "QVIconImporter.h"
#include "TImage.h"
#include "TNavigationForm.h"
#include "TToolIconForm.h"
#include "TVistaOptik.h"

#include <gtest/gtest.h>

#include <QMouseEvent>

#include <vector>

namespace toolicontest {

// Sets the band's button height for one test and restores it.
class ButtonHeight
{
public:
    // The member initialiser saves the old height before the body overwrites it. Declared ahead of
    // the form in a test, the guard is destroyed after it, so the form lives with one height
    // throughout, and an ASSERT that leaves the test early still restores the global.
    explicit ButtonHeight(int32_t height) : m_saved(NaviIconHeight) { NaviIconHeight = height; }
    ~ButtonHeight() { NaviIconHeight = m_saved; }
    // A copy would write the saved height back when it dies, while the test still relies on the
    // height it set.
    ButtonHeight(const ButtonHeight&) = delete;
    ButtonHeight& operator=(const ButtonHeight&) = delete;

private:
    int32_t m_saved;
};

// The icons of the grid in the order they were added.
std::vector<TImage*> icons(TToolIconForm& form)
{
    // Only direct children count, and the header is skipped because it is a TImage as well; Qt
    // lists children in the order they were attached.
    std::vector<TImage*> found;
    for (TImage* image : form.findChildren<TImage*>(Qt::FindDirectChildrenOnly)) {
        if (image != form.HeaderImage)
            found.push_back(image);
    }
    return found;
}

void sendMouse(QWidget* widget, QEvent::Type type)
{
    const QPointF at(5, 5);
    // The last button argument is the state after the event: on release the left button is no
    // longer held, although it is still the button that caused the event.
    QMouseEvent event(type, at, widget->mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

// A fast double click as the window system delivers it.
void doubleClick(QWidget* widget)
{
    // The second press arrives as MouseButtonDblClick, so the widget gets one plain press but two
    // releases; a command run on every release would run twice.
    sendMouse(widget, QEvent::MouseButtonPress);
    sendMouse(widget, QEvent::MouseButtonRelease);
    sendMouse(widget, QEvent::MouseButtonDblClick);
    sendMouse(widget, QEvent::MouseButtonRelease);
}

void singleClick(QWidget* widget)
{
    sendMouse(widget, QEvent::MouseButtonPress);
    sendMouse(widget, QEvent::MouseButtonRelease);
}

struct MeasureCase
{
    int32_t height;
    ToolIconMeasures expected;
};

TEST(ToolIconGrid, MeasuresFollowTheButtonHeightInIntegerSteps)
{
    // 65 gives s 54, a multiple of 3: the column gap is 35, not 36.
    const MeasureCase cases[] = {
        {65, {54, 58, 35, 27, 27}},
        {78, {65, 69, 43, 32, 32}},
        {72, {60, 64, 39, 30, 30}},
        {5, {4, 8, 2, 2, 2}},
    };
    // In these cases the icon is five sixths of the height rounded down (65 * 5 / 6 = 54), the
    // control is the icon plus 4, and the row gap and margin are half the icon rounded down (65 /
    // 2 = 32 for height 78).
    for (const MeasureCase& c : cases) {
        const ToolIconMeasures m = ToolIconMeasures::For(c.height);
        EXPECT_EQ(c.expected.IconSize, m.IconSize) << c.height;
        EXPECT_EQ(c.expected.ControlSize, m.ControlSize) << c.height;
        EXPECT_EQ(c.expected.ColumnGap, m.ColumnGap) << c.height;
        EXPECT_EQ(c.expected.RowGap, m.RowGap) << c.height;
        EXPECT_EQ(c.expected.Margin, m.Margin) << c.height;
    }
}

TEST(ToolIconGrid, TheFormIsABorderlessSkinnedGridWithAnEmptyHeader)
{
    // Qt needs its application object before the first widget is constructed.
    setuptest::application();
    TToolIconForm form;
    EXPECT_TRUE(form.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(QSize(300, 323), form.size());
    EXPECT_EQ(TQVString("ToolIcons"), form.Caption());
    TVistaOptik* skin = SkinOf(&form);
    ASSERT_NE(nullptr, skin);
    EXPECT_EQ(0, skin->GlyphNumber());
    ASSERT_NE(nullptr, form.HeaderImage);
    // The header covers -1 to 0 in both directions, so it counts as shown while just its pixel at
    // 0,0 falls inside the form.
    EXPECT_EQ(QRect(-1, -1, 2, 2), form.HeaderImage->geometry());
    EXPECT_EQ(-101, form.HeaderImage->Tag);
    EXPECT_FALSE(form.HeaderImage->isHidden());
    EXPECT_FALSE(form.HeaderImage->Transparent());
    EXPECT_FALSE(form.HeaderImage->ShowHint());
    EXPECT_EQ(Qt::PointingHandCursor, form.HeaderImage->cursor().shape());
    EXPECT_TRUE(icons(form).empty());
}

struct PlaceCase
{
    int32_t position;
    QPoint topLeft;
};

TEST(ToolIconGrid, PositionsFillRowsOfFourInReadingOrder)
{
    setuptest::application();
    const ButtonHeight height(65);
    // Height 65 gives an icon of 54, so columns step by 54 + 35 = 89 and rows by 54 + 27 = 81 from
    // the margin 27; the control size 58 does not enter the step. Position 8 is the fourth column
    // of the second row: 27 + 3 * 89 = 294 and 27 + 81 = 108.
    const PlaceCase cases[] = {
        {1, {27, 27}}, {2, {116, 27}}, {3, {205, 27}}, {4, {294, 27}}, {5, {27, 108}}, {8, {294, 108}},
        {9, {27, 189}},
        // Column -1: the truncating division puts it left of the grid.
        {0, {-62, 27}},
    };
    TToolIconForm form;
    for (const PlaceCase& c : cases)
        form.AddToolIcon(c.position, 250, 0, QStringLiteral("Fenster"));
    const std::vector<TImage*> added = icons(form);
    // A wrong count ends the test here, because the loop below uses the icon's index to read the
    // cases.
    ASSERT_EQ(std::size(cases), added.size());
    for (size_t i = 0; i < added.size(); ++i) {
        EXPECT_EQ(QRect(cases[i].topLeft, QSize(58, 58)), added[i]->geometry()) << cases[i].position;
        EXPECT_FALSE(added[i]->isHidden());
    }
}

TEST(ToolIconGrid, AnIconCarriesItsCommandHintAndGlyph)
{
    setuptest::application();
    const ButtonHeight height(65);
    TToolIconForm form;
    form.AddToolIcon(1, 250, 7, QStringLiteral("Fensterwerte"));
    form.AddToolIcon(2, 8001, 0, QStringLiteral("Eigenes Programm"));
    const std::vector<TImage*> added = icons(form);
    ASSERT_EQ(2u, added.size());

    EXPECT_EQ(250, added[0]->Tag);
    EXPECT_EQ(TQVString("Fensterwerte"), added[0]->Hint());
    EXPECT_TRUE(added[0]->ShowHint());
    EXPECT_EQ(QStringLiteral("Fensterwerte"), added[0]->toolTip());
    EXPECT_TRUE(added[0]->Transparent());
    EXPECT_TRUE(added[0]->DoubleClicks);
    EXPECT_EQ(Qt::PointingHandCursor, added[0]->cursor().shape());

    QVIconImporter importer;
    // The glyphs are loaded at 54, the icon size for height 65, since images of another size would
    // not compare equal.
    const QImage ownGlyph = *importer.LoadGlyph(250, 54, 54, true);
    const QImage substitute = *importer.LoadGlyph(1400, 54, 54, true);
    // If the two glyphs were the same, the picture checks below could not tell an icon's own glyph
    // from the substitute.
    ASSERT_NE(ownGlyph, substitute);
    EXPECT_EQ(ownGlyph, added[0]->Picture());
    // User glyph files are not looked up: a user command shows the substitute.
    EXPECT_EQ(8001, added[1]->Tag);
    EXPECT_EQ(substitute, added[1]->Picture());
}

TEST(ToolIconGrid, AClickRunsTheCommandOnceAndADoubleClickOnce)
{
    setuptest::application();
    const ButtonHeight height(65);
    TToolIconForm form;
    std::vector<int32_t> ran;
    // A recorder takes the dispatcher's place; it appends each run, so a command that ran twice
    // would show as two entries.
    form.ExecuteToolCall = [&](int32_t tool) { ran.push_back(tool); };
    form.AddToolIcon(1, 170, 0, QStringLiteral("Linie"));
    form.AddToolIcon(2, 1430, 0, QStringLiteral("Maus"));
    form.show();
    const std::vector<TImage*> added = icons(form);
    ASSERT_EQ(2u, added.size());

    singleClick(added[0]);
    EXPECT_EQ(std::vector<int32_t>{170}, ran);
    // Emptied so that the next check sees nothing but the runs of the double click.
    ran.clear();
    doubleClick(added[1]);
    EXPECT_EQ(std::vector<int32_t>{1430}, ran);
}

TEST(ToolIconGrid, ClicksFromNoImageOrWithoutANavigatorRunNothing)
{
    setuptest::application();
    const ButtonHeight height(65);
    // The first click below goes through the default dispatcher and relies on there being no
    // navigation form, so one left behind by another test stops this one here.
    ASSERT_EQ(nullptr, NavigationForm);
    TToolIconForm form;
    form.AddToolIcon(1, 170, 0, QStringLiteral("Linie"));
    // The real dispatcher without a navigation form: nothing happens.
    form.ToolIconClick(icons(form).front());

    std::vector<int32_t> ran;
    form.ExecuteToolCall = [&](int32_t tool) { ran.push_back(tool); };
    // The form is not a TImage and null is no sender at all, so neither supplies a command to run.
    form.ToolIconClick(&form);
    form.ToolIconClick(nullptr);
    EXPECT_TRUE(ran.empty());
    // The same recorder does receive a real icon's command, which shows that the list stayed empty
    // because of the senders and not because the hook was dead.
    form.ToolIconClick(icons(form).front());
    EXPECT_EQ(std::vector<int32_t>{170}, ran);
}

} // namespace toolicontest
