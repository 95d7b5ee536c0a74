#include "HintFilter.h"
#include "TApplication.h"
#include "VclTestSupport.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QHelpEvent>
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
    ~HintEvent() override
    {
        Application->OnShowHint = nullptr;
        QToolTip::hideText();
    }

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

} // namespace
