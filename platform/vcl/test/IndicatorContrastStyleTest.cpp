#include "IndicatorContrastStyle.h"
#include "VclTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QRadioButton>
#include <QStyleOptionButton>

#include <algorithm>
#include <memory>
#include <type_traits>

namespace {

// The darkest and lightest pixel of the button's indicator, rendered checked
// with the given text colour on the given base colour.
struct IndicatorLightness {
    int darkest = 255;
    int lightest = 0;
};

template <typename Button>
IndicatorLightness RenderIndicator(const QColor& text, const QColor& base, bool checked)
{
    Button button(QStringLiteral("Aktive Serie"));
    QPalette palette = button.palette();
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
    button.setPalette(palette);
    button.setChecked(checked);
    button.resize(button.sizeHint());
    const QImage shot = button.grab().toImage();
    QStyleOptionButton option;
    option.initFrom(&button);
    const QStyle::SubElement element =
        std::is_same_v<Button, QRadioButton> ? QStyle::SE_RadioButtonIndicator : QStyle::SE_CheckBoxIndicator;
    const QRect indicator = button.style()->subElementRect(element, &option, &button).intersected(shot.rect());
    IndicatorLightness result;
    for (int y = indicator.top(); y <= indicator.bottom(); ++y) {
        for (int x = indicator.left(); x <= indicator.right(); ++x) {
            const int lightness = shot.pixelColor(x, y).lightness();
            result.darkest = std::min(result.darkest, lightness);
            result.lightest = std::max(result.lightest, lightness);
        }
    }
    return result;
}

class IndicatorContrastStyleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The application's style, as the program's start sets it.
        if (dynamic_cast<IndicatorContrastStyle*>(QApplication::style()) == nullptr)
            QApplication::setStyle(new IndicatorContrastStyle);
    }
};

// A skinned form's white label text must not make the mark of a checked
// button vanish on the indicator's white base: the checked indicator holds a
// dark mark, the unchecked one none.
TEST_F(IndicatorContrastStyleTest, CheckedMarkStandsOutOfALightBaseUnderLightText)
{
    const IndicatorLightness radioOn = RenderIndicator<QRadioButton>(Qt::white, Qt::white, true);
    const IndicatorLightness radioOff = RenderIndicator<QRadioButton>(Qt::white, Qt::white, false);
    const IndicatorLightness boxOn = RenderIndicator<QCheckBox>(Qt::white, Qt::white, true);
    const IndicatorLightness boxOff = RenderIndicator<QCheckBox>(Qt::white, Qt::white, false);
    EXPECT_LT(radioOn.darkest, 100);
    EXPECT_LT(boxOn.darkest, 100);
    // Unchecked: only the frame's own grey, lighter than the mark.
    EXPECT_GT(radioOff.darkest, radioOn.darkest + 40);
    EXPECT_GT(boxOff.darkest, boxOn.darkest + 40);
}

// On a dark base the mark turns light, and a mark colour that already stands
// out is left as the form chose it.
TEST_F(IndicatorContrastStyleTest, MarkTurnsLightOnADarkBaseAndKeepsAChosenContrast)
{
    const IndicatorLightness darkBase = RenderIndicator<QRadioButton>(QColor(20, 20, 20), QColor(30, 40, 40), true);
    EXPECT_GT(darkBase.lightest, 200);
    const IndicatorLightness chosen = RenderIndicator<QCheckBox>(QColor(0, 0, 160), Qt::white, true);
    EXPECT_LT(chosen.darkest, 100);
}

// A button of a skinned form (white label text on the skin's dark teal
// face, the indicator's base white or another): the picture of its
// indicator.
template <typename Button>
QImage SkinnedIndicator(bool checked, const QColor& base = Qt::white)
{
    Button button(QStringLiteral("Hoch"));
    QPalette palette = button.palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    palette.setColor(QPalette::Text, Qt::white);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::Window, QColor(38, 78, 80));
    palette.setColor(QPalette::Button, QColor(38, 78, 80));
    button.setPalette(palette);
    button.setAutoFillBackground(true);
    button.setChecked(checked);
    button.resize(button.sizeHint());
    const QImage shot = button.grab().toImage();
    QStyleOptionButton option;
    option.initFrom(&button);
    const QStyle::SubElement element =
        std::is_same_v<Button, QRadioButton> ? QStyle::SE_RadioButtonIndicator : QStyle::SE_CheckBoxIndicator;
    return shot.copy(button.style()->subElementRect(element, &option, &button));
}

int LightPixelsOf(const QImage& picture)
{
    int light = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            light += picture.pixelColor(x, y).lightness() > 180 ? 1 : 0;
    return light;
}

// On a skin the button that is not the choice is a hollow ring, its middle
// the face; the choice is a light disc with a dark dot: the two never read
// alike (the platform drew both as light discs, the choice's mark a speck).
TEST_F(IndicatorContrastStyleTest, ASkinnedRadioButtonThatIsNotTheChoiceIsAHollowRing)
{
    const QImage off = SkinnedIndicator<QRadioButton>(false);
    const QImage on = SkinnedIndicator<QRadioButton>(true);
    ASSERT_FALSE(off.isNull());
    const QPoint middle(off.width() / 2, off.height() / 2);
    EXPECT_LT(off.pixelColor(middle).lightness(), 100) << "the unchosen indicator is filled in its middle";
    EXPECT_GT(LightPixelsOf(off), 0) << "no ring";
    EXPECT_LT(on.pixelColor(middle).lightness(), 100) << "no dot in the choice";
    // The choice's disc round its dot: far more light than a ring.
    EXPECT_GT(LightPixelsOf(on), LightPixelsOf(off) * 4 / 3);
}

// On a skin a check box not ticked is an empty frame, the face in its
// middle, whether its base is white or the skin's themed blue; a ticked one
// is filled light round a dark tick (the platform filled both with the base,
// and the box not ticked read as a solid light square).
TEST_F(IndicatorContrastStyleTest, ASkinnedCheckBoxNotTickedIsAnEmptyFrame)
{
    for (const QColor& base : {QColor(Qt::white), QColor(75, 147, 167)}) {
        SCOPED_TRACE(base.name().toStdString());
        const QImage off = SkinnedIndicator<QCheckBox>(false, base);
        const QImage on = SkinnedIndicator<QCheckBox>(true, base);
        ASSERT_FALSE(off.isNull());
        const QPoint middle(off.width() / 2, off.height() / 2);
        EXPECT_EQ(off.pixelColor(middle), QColor(38, 78, 80)) << "the box not ticked is filled in its middle";
        EXPECT_GT(LightPixelsOf(off), off.width()) << "no frame";
        int dark = 0;
        for (int y = 0; y < on.height(); ++y)
            for (int x = 0; x < on.width(); ++x)
                dark += on.pixelColor(x, y).lightness() < 30 ? 1 : 0;
        EXPECT_GT(dark, 3) << "no tick in the ticked box";
        EXPECT_GT(LightPixelsOf(on), LightPixelsOf(off) * 4 / 3) << "the ticked box is not filled";
    }
}

} // namespace
