/*
 * Checks how an image control draws its picture and reports the mouse, with a short check of a
 * panel's colour at the end. Drawing is tested by grabbing the widget into a QImage and comparing
 * single pixels, which works without showing it. Mouse tests send events to the control and
 * compare what the handlers recorded, including their order. Pictures can also be given as a
 * function that runs on first use, and a counter shows how often it ran.
 */
#include "TImage.h"
#include "TPanel.h"
#include "VclTestSupport.h"

#include <gtest/gtest.h>

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QTest>

#include <string>
#include <vector>

namespace {

TEST(TImage, ShowsItsPictureStretchedOrAtTheOrigin)
{
    TImage image;
    // Twice the picture's width and height, so a stretched and an unstretched picture differ at
    // the far corner.
    image.resize(20, 10);
    QImage picture(10, 5, QImage::Format_RGB32);
    picture.fill(QColor(0, 200, 0));
    image.SetPicture(picture);
    image.Stretch = true;
    // The grab is brought to one known pixel format, so the colours can be compared exactly.
    QImage shown = image.grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(shown.pixelColor(19, 9), QColor(0, 200, 0));
    image.Stretch = false;
    shown = image.grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Unstretched, the picture covers x 0 to 9 and y 0 to 4: (5, 2) lies inside it and (19, 9)
    // outside.
    EXPECT_EQ(shown.pixelColor(5, 2), QColor(0, 200, 0));
    EXPECT_NE(shown.pixelColor(19, 9), QColor(0, 200, 0));
}

// A picture given as a recipe is drawn once, when it is first shown or
// looked at; a picture set afterwards replaces the recipe that did not run.
TEST(TImage, ADeferredPictureIsDrawnOnceWhenFirstShownOrLookedAt)
{
    // Shared by the three images below, so the expected values run on: 1 after the first, 2 after
    // the second, and still 2 after the third.
    int made = 0;
    const auto recipe = [&made] {
        ++made;
        QImage picture(10, 5, QImage::Format_RGB32);
        picture.fill(QColor(0, 0, 200));
        return picture;
    };
    TImage shownFirst;
    shownFirst.resize(10, 5);
    shownFirst.SetPictureLater(recipe);
    EXPECT_EQ(made, 0);
    const QImage shown = shownFirst.grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(shown.pixelColor(9, 4), QColor(0, 0, 200));
    EXPECT_EQ(made, 1);
    // A second drawing and a look at the picture must both use the one already made.
    shownFirst.grab();
    EXPECT_EQ(shownFirst.Picture().size(), QSize(10, 5));
    EXPECT_EQ(made, 1);

    TImage lookedAt;
    lookedAt.SetPictureLater(recipe);
    EXPECT_EQ(lookedAt.Picture().pixelColor(0, 0), QColor(0, 0, 200));
    EXPECT_EQ(made, 2);

    TImage replaced;
    replaced.SetPictureLater(recipe);
    QImage green(3, 3, QImage::Format_RGB32);
    green.fill(QColor(0, 200, 0));
    replaced.SetPicture(green);
    // Asking for the picture would run a recipe still waiting, so the unchanged count afterwards
    // shows that it was dropped.
    EXPECT_EQ(replaced.Picture().pixelColor(1, 1), QColor(0, 200, 0));
    EXPECT_EQ(made, 2);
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
    // The click is reported before the button-up event. The 1 is the value of Qt::LeftButton, and
    // the right button below has 2.
    EXPECT_EQ(events, (std::vector<std::string>{"down 1 7,9", "click", "up 7,9"}));
    events.clear();
    QTest::mouseClick(&image, Qt::RightButton, {}, QPoint(3, 4));
    // The right button gives down and up but no click.
    EXPECT_EQ(events, (std::vector<std::string>{"down 2 3,4", "up 3,4"}));
    events.clear();
    QTest::mouseDClick(&image, Qt::LeftButton, {}, QPoint(1, 1));
    ASSERT_FALSE(events.empty());
    // Only the presence of the event is asked for here; the exact counts are tested further down.
    EXPECT_NE(std::find(events.begin(), events.end(), "dblclick"), events.end());
    events.clear();
    image.DoubleClicks = false;
    QTest::mouseDClick(&image, Qt::LeftButton, {}, QPoint(1, 1));
    EXPECT_EQ(std::find(events.begin(), events.end(), "dblclick"), events.end());
}

// Sends one left-button event straight to the widget and returns after it was handled. On release
// the set of held buttons is empty, as Qt reports the state after the event.
void sendLeft(QWidget* widget, QEvent::Type type)
{
    const QPointF at(2, 2);
    QMouseEvent event(type, at, widget->mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

// The setting and the number of handler calls it must lead to for one fast double click.
struct DoubleClickCase
{
    bool doubleClicks;
    int clicks;
    int doubleClickEvents;
    int presses;
};

// A fast double click as the window system delivers it: press, release,
// double-click press, release.
TEST(TImage, ADoubleClickIsOneClickAndOneDoubleClickOrTwoClicksWithoutDoubleClicks)
{
    // With double clicks on, the second press raises OnDblClick and its release no further click.
    // With them off, it counts as an ordinary press, which makes two clicks. OnMouseDown comes
    // twice either way.
    const DoubleClickCase cases[] = {
        {true, 1, 1, 2},
        {false, 2, 0, 2},
    };
    for (const DoubleClickCase& c : cases) {
        TImage image;
        image.resize(10, 10);
        image.DoubleClicks = c.doubleClicks;
        int clicks = 0;
        int doubles = 0;
        int presses = 0;
        image.OnClick = [&] { ++clicks; };
        image.OnDblClick = [&] { ++doubles; };
        image.OnMouseDown = [&](Qt::MouseButton, TShiftState, int32_t, int32_t) { ++presses; };
        // The second press arrives as MouseButtonDblClick in place of MouseButtonPress, so a
        // control that handles only plain presses would miss it.
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                                  QEvent::MouseButtonRelease})
            sendLeft(&image, type);
        EXPECT_EQ(c.clicks, clicks) << c.doubleClicks;
        EXPECT_EQ(c.doubleClickEvents, doubles) << c.doubleClicks;
        EXPECT_EQ(c.presses, presses) << c.doubleClicks;
    }
}

TEST(TImage, TransparentLeavesTheBottomLeftColourUndrawn)
{
    QWidget back;
    back.resize(4, 4);
    // Makes the parent paint its blue background, which has to show through where the image leaves
    // pixels out.
    back.setAutoFillBackground(true);
    QPalette colours = back.palette();
    colours.setColor(QPalette::Window, QColor(0, 0, 255));
    back.setPalette(colours);
    auto* image = new TImage(&back);
    image->setGeometry(0, 0, 4, 4);
    QImage picture(4, 4, QImage::Format_RGB32);
    // Fills the bottom-left pixel too, whose colour decides what is left undrawn; only (1, 1) gets
    // another colour.
    picture.fill(QColor(255, 0, 255));
    picture.setPixelColor(1, 1, QColor(10, 200, 10));
    // The key is the colour bytes only: an alpha byte of 1 still matches.
    picture.setPixel(2, 2, qRgba(255, 0, 255, 1));
    image->SetPicture(picture);

    QImage shown = back.grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Drawn in full at first, so the blue found afterwards can only come from the transparency.
    EXPECT_EQ(QColor(255, 0, 255), shown.pixelColor(0, 0));
    image->SetTransparent(true);
    shown = back.grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(QColor(0, 0, 255), shown.pixelColor(0, 0));
    EXPECT_EQ(QColor(0, 0, 255), shown.pixelColor(2, 2));
    EXPECT_EQ(QColor(10, 200, 10), shown.pixelColor(1, 1));
}

TEST(TImage, ItsOwnHintShowsOnlyWhileShowHintIsOn)
{
    TImage image;
    image.SetHint("Linie zeichnen");
    // The hint is kept but not yet passed on to Qt as a tool tip.
    EXPECT_EQ(QString(), image.toolTip());
    image.SetShowHint(true);
    EXPECT_EQ(QStringLiteral("Linie zeichnen"), image.toolTip());
    EXPECT_EQ(TQVString("Linie zeichnen"), image.Hint());
    image.SetShowHint(false);
    EXPECT_EQ(QString(), image.toolTip());
}

TEST(TImage, AContextRequestReportsTheMousePosition)
{
    TImage image;
    image.resize(30, 30);
    // Starts at a position the event does not have, so a handler that is never called makes the
    // comparison fail.
    QPoint reported(-1, -1);
    image.OnContextPopup = [&](QPoint mousePos, bool& handled) {
        reported = mousePos;
        handled = true;
    };
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(12, 7), image.mapToGlobal(QPoint(12, 7)));
    QCoreApplication::sendEvent(&image, &event);
    EXPECT_EQ(QPoint(12, 7), reported);
    // The handler's `handled` has to reach Qt as an accepted event; an ignored one would be
    // offered to the parent widget.
    EXPECT_TRUE(event.isAccepted());
}

TEST(TPanel, FillsWithItsColour)
{
    TPanel panel;
    panel.resize(10, 10);
    panel.SetColor(Qt::black);
    panel.SetSingleBorder(true);
    const QImage shown = panel.grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(shown.pixelColor(5, 5), QColor(0, 0, 0));
    // The corner belongs to the border, which must not have the panel's own colour, while the
    // middle must.
    EXPECT_NE(shown.pixelColor(0, 0), QColor(0, 0, 0));
}

} // namespace
