// Windows the program places stay whole on their monitor, below the band's
// edge: a window sized for a large text on a smaller monitor is made as large
// as the monitor allows instead of hanging over its edges.

#include "MenuBandTestSupport.h"

#include "SettingsGlobals.h"
#include "WindowPlacement.h"

#include <QWidget>

using bandtest::CommandFixture;
using bandtest::Keep;

namespace {

struct FitCase {
    bool bandHidden;
    QSize size;
    QRect expected;
};

TEST_F(CommandFixture, APlacedWindowStaysWholeOnItsMonitorBelowTheBandsEdge)
{
    Monitors(2);
    Keep<bool> keepHide(HideTopMenu);
    // Monitor 1 lies at 1920..3839; its band is 97 high (96 rows shown).
    const FitCase cases[] = {
        // The navigation window's size for the largest text, centred at
        // y = -30 before: now as high as the monitor less the edge row.
        {true, {921, 1140}, QRect(1920 + 500, 1, 921, 1079)},
        {false, {921, 1140}, QRect(1920 + 500, 96, 921, 984)},
        // A window that fits keeps its centred place.
        {true, {675, 786}, QRect(1920 + 623, 147, 675, 786)},
        {true, {2500, 300}, QRect(1920, 390, 1920, 300)},
    };
    for (const FitCase& c : cases) {
        HideTopMenu = c.bandHidden;
        QWidget form;
        form.resize(c.size);
        PlaceOnMonitorFrame(&form, 1);
        EXPECT_EQ(c.expected, form.geometry()) << c.size.width() << "x" << c.size.height() << " band hidden "
                                              << c.bandHidden;
        QWidget byRecord;
        byRecord.resize(c.size);
        PlaceOnMonitor(&byRecord, 1);
        EXPECT_EQ(c.expected, byRecord.geometry());
    }
}

TEST_F(CommandFixture, KeepWithinMovesAWindowThatSticksOutBackInside)
{
    const QRect area(0, 1, 1920, 1079);
    QWidget form;
    form.setGeometry(1800, 1000, 300, 200);
    KeepWithin(&form, area);
    EXPECT_EQ(QRect(1620, 880, 300, 200), form.geometry());
    form.move(-50, -30);
    KeepWithin(&form, area);
    EXPECT_EQ(QRect(0, 1, 300, 200), form.geometry());
    // No area (a monitor without a frame) leaves the window alone.
    form.move(-50, -30);
    KeepWithin(&form, QRect());
    EXPECT_EQ(QPoint(-50, -30), form.pos());
}

} // namespace
