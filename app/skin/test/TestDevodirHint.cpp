// The program's hint window: its measures and its face.

#include "SkinTestSupport.h"

#include "SettingsGlobals.h"
#include "SkinPictures.h"
#include "TDevodirHint.h"
#include "TVistaOptik.h"

#include <QFontMetrics>

#include <gtest/gtest.h>

#include <memory>
#include <utility>

using namespace skintest;

namespace {

class DevodirHintTest : public ::testing::Test
{
protected:
    DevodirHintTest()
    {
        application();
        GlobalFontName = "Arial";
        DefaultFontSize = 14;
        TreeSmallFontSizeDiff = -2;
        FontQuality = 3;
    }
    ~DevodirHintTest() override { FontQuality = 6; }

    // The window as it shows the hint.
    QImage shown(TDevodirHint& hint, const TQVString& text)
    {
        const QRect rect = hint.CalcHintRect(12, text, nullptr);
        hint.ActivateHint(rect.translated(50, 50), text);
        QImage face = hint.grab().toImage();
        hint.ReleaseHint();
        return face;
    }

    static QFont hintFont()
    {
        QFont font(QStringLiteral("Arial"));
        font.setPointSize(16);
        return font;
    }

    // The box of the white pixels away from the frame.
    static QRect whiteInk(const QImage& face)
    {
        QRect ink;
        for (int y = 2; y < face.height() - 3; ++y)
            for (int x = 2; x < face.width() - 3; ++x)
                if ((face.pixel(x, y) & 0xFFFFFFu) == 0xFFFFFFu)
                    ink |= QRect(x, y, 1, 1);
        return ink;
    }
};

TEST_F(DevodirHintTest, OneCharacterIsItsWidthPlusFortyAndAtLeastTwentyHigh)
{
    TDevodirHint hint;
    const QRect rect = hint.CalcHintRect(300, "X", nullptr);
    EXPECT_EQ(hint.CanvasFont.pointSize(), 16);
    const QFontMetrics metrics(hint.CanvasFont);
    EXPECT_EQ(rect.topLeft(), QPoint(0, 0));
    EXPECT_EQ(rect.width(), metrics.horizontalAdvance("X") + 40);
    EXPECT_EQ(rect.height(), std::max(metrics.height(), 20));
    EXPECT_GE(rect.height(), 20);
    EXPECT_EQ(hint.Color, ThemeColor);

    // Smaller fonts still give 20 pixels.
    DefaultFontSize = 4;
    EXPECT_EQ(hint.CalcHintRect(300, "X", nullptr).height(), 20);
    DefaultFontSize = 14;
}

TEST_F(DevodirHintTest, SeveralLinesAreMeasuredAndDrawnAsOne)
{
    TDevodirHint hint;
    const QRect rect = hint.CalcHintRect(12, "Fenster\nEbene eins", nullptr);
    const QFontMetrics metrics(hint.CanvasFont);
    EXPECT_EQ(rect.width(), metrics.horizontalAdvance("Fenster Ebene eins") + 40);
    EXPECT_EQ(rect.height(), std::max(metrics.height(), 20));
    const QImage face = shown(hint, "Fenster\nEbene eins");
    const QRect ink = whiteInk(face);
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_LE(ink.height(), metrics.height());
    // The words stand side by side, over most of the width.
    EXPECT_GT(ink.width(), metrics.horizontalAdvance("Fenster Ebene") - 4);
}

// The texts of the text table are written for captions, where "&&" stands
// for one ampersand; a hint made of such a text shows it as the caption does.
TEST_F(DevodirHintTest, ADoubledAmpersandShowsAsOne)
{
    TDevodirHint hint;
    const std::pair<const char*, const char*> cases[] = {
        {"Maus: Ziehen && Ablegen", "Maus: Ziehen & Ablegen"},
        {"Mammo CC && MLO + Voraufnahmen", "Mammo CC & MLO + Voraufnahmen"},
        {"A & B", "A & B"},
    };
    for (const auto& [text, seen] : cases) {
        EXPECT_EQ(SingleLineHint(text).toStdString(), seen);
        const QRect rect = hint.CalcHintRect(300, text, nullptr);
        const QFontMetrics metrics(hint.CanvasFont);
        EXPECT_EQ(rect.width(), metrics.horizontalAdvance(seen) + 40) << text;
        EXPECT_EQ(shown(hint, text), shown(hint, seen)) << text;
    }
}

TEST_F(DevodirHintTest, TheFaceHasTheControlColourAWhiteFrameAndTheIcon)
{
    TDevodirHint hint;
    const QImage face = shown(hint, "Zoom");
    EXPECT_EQ(face.pixel(0, 0) & 0xFFFFFFu, 0xFFFFFFu);
    EXPECT_EQ(face.pixel(face.width() - 3, face.height() - 3) & 0xFFFFFFu, 0xFFFFFFu);
    EXPECT_EQ(face.pixel(face.width() - 3, 5) & 0xFFFFFFu, 0xFFFFFFu);
    // Outside the outline the window's colour.
    EXPECT_EQ(face.pixelColor(face.width() - 2, 5), ThemeColor);
    EXPECT_EQ(face.pixelColor(face.width() - 5, 2), ThemeColor);
    // The icon's square (its own colour, the top-left one left out).
    const QImage& icon = SkinPictures().HintInfo;
    ASSERT_FALSE(icon.isNull());
    const int at = (face.height() - icon.width()) / 2;
    const QPoint square(at + 6, at + 6);
    if (QRect(0, 0, face.width(), face.height()).contains(square) && square.x() < 25) {
        EXPECT_EQ(face.pixel(square) & 0xFFFFFFu, icon.pixel(6, 6) & 0xFFFFFFu);
    }
}

TEST_F(DevodirHintTest, WithoutTheIconTheTextStillStartsTwentyFivePixelsIn)
{
    QImage missing;
    std::swap(SkinPictures().HintInfo, missing);
    TDevodirHint hint;
    const QImage face = shown(hint, "Zoom");
    std::swap(SkinPictures().HintInfo, missing);
    const QRect ink = whiteInk(face);
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_GE(ink.left(), 25);
    // Centred in what is left right of 25.
    EXPECT_LE(std::abs((ink.left() + ink.right()) / 2 - (25 + face.width()) / 2), 2);
    // Nothing drawn in the icon's room.
    for (int y = 2; y < face.height() - 3; ++y)
        for (int x = 2; x < 25; ++x)
            ASSERT_EQ(face.pixelColor(x, y), ThemeColor) << x << "," << y;
}

} // namespace
