// Anchored controls following their parent's size, and the panel's bevels
// and centred caption.

#include "VclTestSupport.h"

#include "TAnchors.h"
#include "TForm.h"
#include "TPanel.h"

#include <QCoreApplication>
#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace {

TEST(Anchors, AControlKeepsItsDistanceToTheEdgesItIsAnchoredTo)
{
    struct Case
    {
        const char* name;
        TAnchors anchors;
        QRect after;
    };
    // A 100 x 50 parent grows to 160 x 90; the control stands at 10, 20,
    // 30 x 10.
    const Case cases[] = {
        {"left top", akLeft | akTop, QRect(10, 20, 30, 10)},
        {"right", akTop | akRight, QRect(70, 20, 30, 10)},
        {"right bottom", akRight | akBottom, QRect(70, 60, 30, 10)},
        {"left right", akLeft | akTop | akRight, QRect(10, 20, 90, 10)},
        {"all four", akLeft | akTop | akRight | akBottom, QRect(10, 20, 90, 50)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TForm parent;
        parent.resize(100, 50);
        QWidget control(&parent);
        control.setGeometry(10, 20, 30, 10);
        SetAnchors(&control, c.anchors);
        EXPECT_EQ(Anchors(&control), c.anchors);
        // A change while the parent is hidden counts when it is shown.
        parent.resize(130, 70);
        parent.show();
        parent.resize(160, 90);
        QCoreApplication::processEvents();
        ASSERT_EQ(parent.size(), QSize(160, 90));
        EXPECT_EQ(control.geometry(), c.after);
    }
    QWidget plain;
    EXPECT_EQ(Anchors(&plain), akLeft | akTop);
}

TEST(Panels, BevelsEdgeThePanelAndTheCaptionStandsInItsMiddle)
{
    TPanel panel;
    panel.resize(60, 30);
    panel.SetColor(Qt::black);
    panel.SetBevelOuter(bvLowered);
    panel.SetBevelInner(bvSpace);
    QPalette palette = panel.palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    panel.setPalette(palette);
    QImage plain(panel.size(), QImage::Format_RGB32);
    panel.render(&plain);
    // Sunk: shadow at the top and left, highlight at the bottom and right;
    // the blank line inside in the panel's colour.
    EXPECT_EQ(plain.pixelColor(0, 0), QColor(128, 128, 128));
    EXPECT_EQ(plain.pixelColor(30, 0), QColor(128, 128, 128));
    EXPECT_EQ(plain.pixelColor(0, 15), QColor(128, 128, 128));
    EXPECT_EQ(plain.pixelColor(30, 29), QColor(Qt::white));
    EXPECT_EQ(plain.pixelColor(59, 15), QColor(Qt::white));
    EXPECT_EQ(plain.pixelColor(1, 1), QColor(Qt::black));
    EXPECT_EQ(plain.pixelColor(30, 15), QColor(Qt::black));

    panel.SetCaption("Mon");
    QImage captioned(panel.size(), QImage::Format_RGB32);
    panel.render(&captioned);
    int32_t left = 60, right = -1;
    for (int32_t y = 2; y < 28; ++y)
        for (int32_t x = 2; x < 58; ++x)
            if (qGray(captioned.pixel(x, y)) > 128) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    ASSERT_LE(left, right);
    // As far from the left edge as from the right one, give or take a pixel.
    EXPECT_LE(std::abs(left - (59 - right)), 2);
}

} // namespace
