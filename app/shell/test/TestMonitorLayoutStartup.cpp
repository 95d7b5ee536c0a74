// The start-up lays out every monitor with VPstart through the controller
// form's SetMonitorLayout: the viewer windows stand where the layout puts
// them, and the frames show it.

#include "../../viewer/test/LayoutTestSupport.h"
#include "MonitorWindows.h"

#include <QImage>

using layouttest::LayoutFixture;
using layouttest::Record;

namespace {

QColor Pixel(const QImage& image, int x, int y)
{
    return QColor(image.pixel(x, y));
}

const QColor SplitterRgb(0xAD, 0xD8, 0xE6);

} // namespace

TEST_F(LayoutFixture, TwoMonitorsStartedWithVPstart3ShowTheirViewersInTheGrid)
{
    SetMonitors({Record(0, 0, 0, 1920, 1080), Record(1, 1920, 0, 1920, 1080)});
    VPstart = 3;
    colViewportBack = 0x00FF00;   // green viewports on the black frames
    MonitorWindowBuilder builder(form->Context);
    builder.CreateMonitorWindows();

    for (int32_t m = 0; m < 2; ++m) {
        SCOPED_TRACE(m);
        TMonitorFormular* frame = Frame(m);
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->Tag, 3);
        ASSERT_EQ(ShownViewers(m), (std::vector<int32_t>{0, 1, 2, 3}));
        // cw = 1919 div 2 = 959, ch = 1079 div 2 = 539.
        EXPECT_EQ(V(m, 0)->geometry(), QRect(0, 1, 958, 538));
        EXPECT_EQ(V(m, 1)->geometry(), QRect(959, 1, 958, 538));
        EXPECT_EQ(V(m, 2)->geometry(), QRect(0, 540, 958, 538));
        EXPECT_EQ(V(m, 3)->geometry(), QRect(959, 540, 958, 538));
        for (int32_t j = 0; j < 4; ++j)
            EXPECT_TRUE(V(m, j)->isVisible()) << j;

        const QImage shot = frame->grab().toImage().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(shot.size(), QSize(1920, 1080));
        EXPECT_EQ(Pixel(shot, 959, 300), SplitterRgb);    // vertical splitter
        EXPECT_EQ(Pixel(shot, 500, 539), SplitterRgb);    // horizontal splitter
        EXPECT_EQ(Pixel(shot, 1500, 539), SplitterRgb);
        EXPECT_EQ(Pixel(shot, 958, 300), QColor(Qt::black));   // the frame between viewer and splitter
        // Every viewer's inside shows the viewport background.
        for (const QPoint p : {QPoint(480, 270), QPoint(1440, 270), QPoint(480, 810), QPoint(1440, 810)})
            EXPECT_EQ(Pixel(shot, p.x(), p.y()), QColor(Qt::green)) << p.x() << "," << p.y();
    }
    // The start-up ends with monitor 1 laid out last: its first viewer is
    // the selected viewport.
    EXPECT_EQ(form->ViewerGrid->GetActiveViewport(), V(1, 0));
}
