#include "TImage.h"
#include "TPanel.h"
#include "VclTestSupport.h"

#include <gtest/gtest.h>

#include <QTest>

#include <string>
#include <vector>

namespace {

TEST(TImage, ShowsItsPictureStretchedOrAtTheOrigin)
{
    TImage image;
    image.resize(20, 10);
    QImage picture(10, 5, QImage::Format_RGB32);
    picture.fill(QColor(0, 200, 0));
    image.SetPicture(picture);
    image.Stretch = true;
    QImage shown = image.grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(shown.pixelColor(19, 9), QColor(0, 200, 0));
    image.Stretch = false;
    shown = image.grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(shown.pixelColor(5, 2), QColor(0, 200, 0));
    EXPECT_NE(shown.pixelColor(19, 9), QColor(0, 200, 0));
}

TEST(TImage, MouseEventsInTheClassLibrarysOrder)
{
    TImage image;
    image.resize(50, 50);
    image.show();
    std::vector<std::string> events;
    image.OnMouseDown = [&](Qt::MouseButton b, TShiftState, int32_t x, int32_t y) {
        events.push_back("down " + std::to_string(int(b)) + " " + std::to_string(x) + "," + std::to_string(y));
    };
    image.OnMouseUp = [&](Qt::MouseButton, TShiftState, int32_t x, int32_t y) {
        events.push_back("up " + std::to_string(x) + "," + std::to_string(y));
    };
    image.OnClick = [&] { events.push_back("click"); };
    image.OnDblClick = [&] { events.push_back("dblclick"); };
    QTest::mouseClick(&image, Qt::LeftButton, {}, QPoint(7, 9));
    EXPECT_EQ(events, (std::vector<std::string>{"down 1 7,9", "click", "up 7,9"}));
    events.clear();
    QTest::mouseClick(&image, Qt::RightButton, {}, QPoint(3, 4));
    EXPECT_EQ(events, (std::vector<std::string>{"down 2 3,4", "up 3,4"}));
    events.clear();
    QTest::mouseDClick(&image, Qt::LeftButton, {}, QPoint(1, 1));
    ASSERT_FALSE(events.empty());
    EXPECT_NE(std::find(events.begin(), events.end(), "dblclick"), events.end());
    events.clear();
    image.DoubleClicks = false;
    QTest::mouseDClick(&image, Qt::LeftButton, {}, QPoint(1, 1));
    EXPECT_EQ(std::find(events.begin(), events.end(), "dblclick"), events.end());
}

TEST(TPanel, FillsWithItsColour)
{
    TPanel panel;
    panel.resize(10, 10);
    panel.SetColor(Qt::black);
    panel.SetSingleBorder(true);
    const QImage shown = panel.grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(shown.pixelColor(5, 5), QColor(0, 0, 0));
    EXPECT_NE(shown.pixelColor(0, 0), QColor(0, 0, 0));
}

} // namespace
