/*
 * Sends tooltip help events to a widget and checks what appears: the Qt tooltip, or a hint window
 * when Application->HintWindowClass supplies one. Application->OnShowHint may first change the
 * text, colour and width or refuse the hint. These handlers and the hint window hang on the global
 * Application, so the HintEvent fixture undoes them after each test. Word wrapping and window
 * placement are also tested alone, as tables of inputs and results.
 */
#include "HintFilter.h"
#include "TApplication.h"
#include "VclTestSupport.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QToolTip>
#include <QWidget>

namespace {

struct WrapCase
{
    const char* name;
    const char* text;
    int width;
    const char* wrapped;
};

void PrintTo(const WrapCase& c, std::ostream* out)
{
    *out << c.name;
}

class HintWrap : public ::testing::TestWithParam<WrapCase>
{
};

TEST_P(HintWrap, WrapsAtWords)
{
    const QFontMetrics metrics(QToolTip::font());
    EXPECT_EQ(WrapHintText(GetParam().text, GetParam().width, metrics).toStdString(), GetParam().wrapped);
}

// A break replaces the space, and a word wider than the limit stays whole. A width of 0 means no
// limit.
INSTANTIATE_TEST_SUITE_P(
    Widths, HintWrap,
    ::testing::Values(WrapCase{"NarrowPutsEachWordOnItsOwnLine", "Fenster Ebene eins", 12, "Fenster\nEbene\neins"},
                      WrapCase{"NoWidthLeavesTheText", "Fenster Ebene eins", 0, "Fenster Ebene eins"},
                      WrapCase{"WideKeepsOneLine", "Fenster Ebene eins", 2000, "Fenster Ebene eins"},
                      WrapCase{"OneLongWordStaysWhole", "Fensterebene", 12, "Fensterebene"},
                      WrapCase{"LineBreaksStay", "a b\nc", 2000, "a b\nc"}),
    [](const auto& info) { return std::string(info.param.name); });

class HintEvent : public ::testing::Test
{
protected:
    HintEvent() { widget.setToolTip("Zwei Worte"); }
    // Application outlives the test: a handler left behind would refer to a dead local such as
    // seen, and a hint left open could be taken for the next test's.
    ~HintEvent() override
    {
        Application->OnShowHint = nullptr;
        Application->HintWindowClass = nullptr;
        if (THintWindow* window = Application->HintWindow())
            window->ReleaseHint();
        QToolTip::hideText();
    }

    // sendEvent delivers at once, so the result can be checked right afterwards. The global point
    // (100, 100) is the pointer position from which a hint window is placed.
    void askForHint()
    {
        QHelpEvent event(QEvent::ToolTip, QPoint(2, 2), QPoint(100, 100));
        QCoreApplication::sendEvent(&widget, &event);
    }

    QWidget widget;
};

TEST_F(HintEvent, TheHandlerDecidesTextColourAndWidth)
{
    std::string seen;
    Application->OnShowHint = [&seen](TQVString& text, bool&, THintInfo& info) {
        seen = text;
        text = "Neue Worte";
        // Red is the low byte: 167 * 65536 + 147 * 256 + 75 = 10982219.
        info.HintColor = 10982219;
        info.HintMaxWidth = 12;
        info.HideTimeout = 10000;
    };
    askForHint();
    EXPECT_EQ(seen, "Zwei Worte");
    ASSERT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text().toStdString(), "Neue\nWorte");
    // 10982219 is red 75, green 147, blue 167.
    EXPECT_EQ(QToolTip::palette().color(QPalette::ToolTipBase), QColor(75, 147, 167));
}

TEST_F(HintEvent, ARefusedHintIsNotShown)
{
    Application->OnShowHint = [](TQVString&, bool& canShow, THintInfo&) { canShow = false; };
    askForHint();
    EXPECT_FALSE(QToolTip::isVisible());
}

struct PlaceCase
{
    const char* name;
    QPoint pointer;
    QPoint expected;
};

void PrintTo(const PlaceCase& c, std::ostream* out)
{
    *out << c.name;
}

class HintPlace : public ::testing::TestWithParam<PlaceCase>
{
};

// The hint goes 20 below the pointer. At the right edge x becomes 1920 - 200 = 1720. From 1070 the
// window would end at 1070 + 20 + 30 = 1120, past 1080, so it goes above, at 1070 - 30 - 2 = 1038.
TEST_P(HintPlace, BelowThePointerInsideTheScreen)
{
    const QRect screen(0, 0, 1920, 1080);
    const QRect placed = PlaceHintWindow(QSize(200, 30), GetParam().pointer, screen);
    EXPECT_EQ(placed.topLeft(), GetParam().expected);
    EXPECT_EQ(placed.size(), QSize(200, 30));
    EXPECT_TRUE(screen.contains(placed));
}

INSTANTIATE_TEST_SUITE_P(
    Pointers, HintPlace,
    ::testing::Values(PlaceCase{"Middle", {100, 100}, {100, 120}},
                      PlaceCase{"RightEdgeMovesLeft", {1900, 100}, {1720, 120}},
                      PlaceCase{"BottomEdgeGoesAbove", {100, 1070}, {100, 1038}},
                      PlaceCase{"LeftOfTheScreenMovesIn", {-50, 100}, {0, 120}}),
    [](const auto& info) { return std::string(info.param.name); });

// A hint window that records what it was asked.
class RecordingHintWindow : public THintWindow
{
public:
    // The base is called for its effects only; the fixed 77 x 22 makes the final size independent
    // of the font. Color is read here to show that it is set before the measuring.
    QRect CalcHintRect(int32_t maxWidth, const TQVString& hint, void* data) override
    {
        askedWidth = maxWidth;
        colourSeen = Color;
        THintWindow::CalcHintRect(maxWidth, hint, data);
        return QRect(0, 0, 77, 22);
    }
    int32_t askedWidth = -1;
    QColor colourSeen;
};

TEST_F(HintEvent, TheApplicationsHintWindowClassShowsTheHintInsteadOfATooltip)
{
    Application->HintWindowClass = [] { return std::make_unique<RecordingHintWindow>(); };
    Application->OnShowHint = [](TQVString& text, bool&, THintInfo& info) {
        text = "Neue Worte";
        info.HintColor = 10982219;
        info.HintMaxWidth = 12;
    };
    widget.show();
    askForHint();
    // The cast gives null unless the window came from the factory above.
    auto* window = dynamic_cast<RecordingHintWindow*>(Application->HintWindow());
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(QToolTip::isVisible());
    EXPECT_TRUE(window->isVisible());
    // The caption keeps the unwrapped text; the width limit is handed to CalcHintRect instead.
    EXPECT_EQ(window->Caption(), "Neue Worte");
    EXPECT_EQ(window->askedWidth, 12);
    EXPECT_EQ(window->colourSeen, QColor(75, 147, 167));
    // The place is 20 below the pointer at (100, 100), and the size is what the override returned.
    EXPECT_EQ(window->geometry(), QRect(100, 120, 77, 22));
    // Pressing the control takes the hint away; a second hint reuses the window.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), QPointF(100, 100), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(&widget, &press);
    EXPECT_FALSE(window->isVisible());
    askForHint();
    EXPECT_EQ(Application->HintWindow(), window);
    EXPECT_TRUE(window->isVisible());
    // Without a handler the window still shows the control's own hint.
    Application->OnShowHint = nullptr;
    askForHint();
    EXPECT_EQ(window->Caption(), "Zwei Worte");
    Application->HintWindowClass = nullptr;
    window->ReleaseHint();
}

} // namespace
