// What the skin asks of the class library: the transparent copy and the
// gradient painter, opaque 32-bit pictures, the form's paint, resize and
// size-check events, the image's enter and leave, the memo, the page
// control's tab hook, the active form and the window-move loop.

#include "GdiBlend.h"
#include "TApplication.h"
#include "TElMemo.h"
#include "TElPageControl.h"
#include "TForm.h"
#include "TImage.h"
#include "TScreen.h"
#include "VclTestSupport.h"
#include "WindowMoveLoop.h"

#include <QCoreApplication>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Checks the painting helpers on small pictures whose pixels can be worked out by hand, then the
// form, memo, tab and window-move behaviour a skin relies on. Controls are grabbed into an image
// and single pixels compared, while hooks record what they were asked. Several pictures carry
// alpha 1: the colour is what counts, and both the key comparison and the drawing must disregard
// such an alpha. Application-wide state, such as the active form, is set back within the test that
// changes it.
TEST(TransparentBlt, SkipsTheKeyAndStretchesByNearestNeighbour)
{
    QImage source(2, 2, QImage::Format_RGB32);
    source.setPixel(0, 0, qRgb(255, 255, 0));
    source.setPixel(1, 0, qRgb(10, 20, 30));
    source.setPixel(0, 1, qRgb(40, 50, 60));
    source.setPixel(1, 1, qRgb(255, 255, 0));
    QImage target(4, 4, QImage::Format_RGB32);
    target.fill(qRgb(1, 2, 3));
    // Doubling the size makes each source pixel a 2 x 2 block: target (2, 0) and (3, 1) both come
    // from source (1, 0), and (1, 3) from (0, 1). The two yellow pixels leave the fill colour in
    // their blocks.
    ASSERT_TRUE(TransparentBlt(target, 0, 0, 4, 4, source, 0, 0, 2, 2, qRgb(255, 255, 0)));
    EXPECT_EQ(target.pixel(0, 0), qRgb(1, 2, 3));
    EXPECT_EQ(target.pixel(1, 1), qRgb(1, 2, 3));
    EXPECT_EQ(target.pixel(2, 0), qRgb(10, 20, 30));
    EXPECT_EQ(target.pixel(3, 1), qRgb(10, 20, 30));
    EXPECT_EQ(target.pixel(1, 3), qRgb(40, 50, 60));
    EXPECT_EQ(target.pixel(3, 3), qRgb(1, 2, 3));

    // A rectangle not wholly inside the source draws nothing.
    target.fill(qRgb(1, 2, 3));
    // Starting at column 1 with width 2 would reach past the 2-pixel source, and the next call
    // starts left of it. Nothing is clipped to fit: the call returns false and the target keeps
    // its fill.
    EXPECT_FALSE(TransparentBlt(target, 0, 0, 4, 4, source, 1, 0, 2, 2, qRgb(255, 255, 0)));
    EXPECT_FALSE(TransparentBlt(target, 0, 0, 4, 4, source, -1, 0, 2, 2, qRgb(255, 255, 0)));
    EXPECT_EQ(target.pixel(2, 0), qRgb(1, 2, 3));

    // The key of the top-left pixel: here yellow, so the same.
    ASSERT_TRUE(TransparentBltTopLeftKey(target, 0, 0, 2, 2, source));
    EXPECT_EQ(target.pixel(0, 0), qRgb(1, 2, 3));
    EXPECT_EQ(target.pixel(1, 0), qRgb(10, 20, 30));
    // The key compares colour only: a source with alpha 1 is keyed alike.
    QImage weighted = source.convertToFormat(QImage::Format_ARGB32);
    // The pixel now differs from the key passed below in its alpha, 1 against 255, but not in its
    // colour.
    weighted.setPixel(0, 0, qRgba(255, 255, 0, 1));
    target.fill(qRgb(1, 2, 3));
    ASSERT_TRUE(TransparentBlt(target, 0, 0, 2, 2, weighted, 0, 0, 2, 2, qRgb(255, 255, 0)));
    EXPECT_EQ(target.pixel(0, 0), qRgb(1, 2, 3));
}

TEST(PaintVerticalGradient, TakesBandsOf256)
{
    QImage image(3, 16, QImage::Format_RGB32);
    image.fill(Qt::black);
    PaintVerticalGradient(image, 0, 0, 3, 16, QColor(28, 55, 55), QColor(57, 113, 113));
    // Row y of 16 takes band y x 16: colour start + (end - start) x b / 255.
    for (int y = 0; y < 16; ++y) {
        // The height is spread over 256 bands, so 16 rows take every sixteenth. Row 1 is band 16:
        // 28 + 29 x 16 / 255 = 29 and 55 + 58 x 16 / 255 = 58 in whole numbers.
        const int band = y * 256 / 16;
        const QColor expected(28 + 29 * band / 255, 55 + 58 * band / 255, 55 + 58 * band / 255);
        EXPECT_EQ(image.pixelColor(1, y), expected) << y;
    }
    EXPECT_EQ(image.pixelColor(0, 0), QColor(28, 55, 55));
    // The last row is band 240, not 255, so it stops at (55, 109, 109), a little short of the end
    // colour (57, 113, 113).
    EXPECT_EQ(image.pixelColor(2, 15), QColor(28 + 29 * 240 / 255, 55 + 58 * 240 / 255, 55 + 58 * 240 / 255));
}

TEST(TImage, ShowsA32BitPictureOpaqueAndReportsEnterAndLeave)
{
    TImage image;
    image.resize(4, 4);
    QImage picture(4, 4, QImage::Format_ARGB32);
    // Drawn with its alpha, this picture would be almost invisible. The full colour is expected,
    // so the alpha has to be dropped on the way.
    picture.fill(qRgba(100, 150, 200, 1));
    image.SetPicture(picture);
    const QImage shown = image.grab().toImage();
    EXPECT_EQ(shown.pixelColor(2, 2), QColor(100, 150, 200));

    int enters = 0;
    int leaves = 0;
    image.OnMouseEnter = [&] { ++enters; };
    image.OnMouseLeave = [&] { ++leaves; };
    // Sent by hand because no real pointer moves here; the three points are the local, the scene
    // and the global position.
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QCoreApplication::sendEvent(&image, &enter);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&image, &leave);
    EXPECT_EQ(enters, 1);
    EXPECT_EQ(leaves, 1);
}

TEST(TForm, CanResizeDecidesTheFormLayersSizeChanges)
{
    TForm form;
    form.resize(100, 100);
    std::vector<std::pair<int, int>> asked;
    form.OnCanResize = [&](int32_t& w, int32_t& h, bool& resize) {
        asked.emplace_back(w, h);
        // The hook may change the size in place, and the form then uses the changed one: 800 x 300
        // becomes 500 x 300.
        if (w > 500)
            w = 500;
        if (h == 0)
            resize = false;
    };
    form.SetSize(800, 300);
    EXPECT_EQ(form.size(), QSize(500, 300));
    // The hook refuses height 0, so the size stays, width included. The position is not part of
    // the question and still changes.
    form.SetBounds(10, 20, 400, 0);
    EXPECT_EQ(form.size(), QSize(500, 300));
    EXPECT_EQ(form.pos(), QPoint(10, 20));
    // The same size asks nothing.
    form.SetSize(500, 300);
    // Two questions, from SetSize(800, 300) and SetBounds(); the last call would change nothing
    // and does not ask.
    EXPECT_EQ(asked.size(), 2u);
}

TEST(TForm, PaintsWithOnPaintAndReportsResizes)
{
    TForm form;
    form.resize(20, 20);
    int resizes = 0;
    form.OnResize = [&] { ++resizes; };
    form.OnPaint = [](QPainter& canvas) { canvas.fillRect(0, 0, 20, 20, QColor(28, 55, 55)); };
    form.show();
    form.resize(30, 30);
    // Lets the pending show and resize events arrive. How many there are depends on the platform,
    // so the check below asks for at least one.
    QCoreApplication::processEvents();
    EXPECT_GE(resizes, 1);
    const QImage shot = form.grab().toImage();
    EXPECT_EQ(shot.pixelColor(5, 5), QColor(28, 55, 55));
}

TEST(TElMemo, DrawsItsBackgroundAtTheTopLeftCorner)
{
    TElMemo memo;
    memo.resize(120, 80);
    // Without a frame, the corner of the grabbed image is also the corner of the text area where
    // the picture begins.
    memo.SetBorderNone(true);
    memo.SetColor(QColor(75, 147, 167));
    QImage background(10, 10, QImage::Format_ARGB32);
    // The alpha of 1 must not matter here either: the picture is expected in its full colour.
    background.fill(qRgba(200, 10, 10, 1));
    memo.SetBackground(background);
    memo.SetUseBackground(true);
    memo.SetText("Zeile eins\nZeile zwei");
    EXPECT_EQ(memo.Text(), "Zeile eins\nZeile zwei");
    EXPECT_EQ(memo.lineWrapMode(), QPlainTextEdit::WidgetWidth);
    const QImage shot = memo.grab().toImage();
    // Not tiled: the picture once, the colour beside it.
    EXPECT_EQ(shot.pixelColor(1, 9), QColor(200, 10, 10));
    EXPECT_EQ(shot.pixelColor(15, 70), QColor(75, 147, 167));
    memo.SetUseBackground(false);
    // The same pixel again, now in the memo's own colour, so the flag works without the picture
    // being taken away.
    EXPECT_EQ(memo.grab().toImage().pixelColor(1, 9), QColor(75, 147, 167));
}

TEST(TElPageControl, TheDrawTabHookPaintsUnderTheCaption)
{
    TElPageControl pages;
    pages.resize(300, 200);
    pages.AddPage("Eins");
    pages.AddPage("Zwei");
    std::vector<QRect> drawn;
    pages.OnDrawTab = [&](TElPageControl*, QPainter& canvas, TElTabSheet*, const QRect& rect, int32_t step,
                          bool& defaultDraw) {
        EXPECT_EQ(step, 0);
        canvas.fillRect(rect, QColor(1, 2, 3));
        // Recorded before the next line, which looks at the count: the first tab gets the standard
        // drawing as well, the second does not.
        drawn.push_back(rect);
        defaultDraw = drawn.size() == 1;
    };
    const QImage shot = pages.grab().toImage();
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0], pages.TabRect(pages.Pages(0)));
    // The second tab was drawn by the hook alone: no border over it.
    EXPECT_EQ(shot.pixelColor(drawn[1].topLeft()), QColor(1, 2, 3));
    // The standard drawing runs after the hook, so on the first tab the border covers the hook's
    // fill.
    EXPECT_EQ(shot.pixelColor(drawn[0].topLeft()), pages.TabBorderColor);
}

TEST(TScreen, TheActiveFormCanBeSet)
{
    TForm form;
    Screen->SetActiveForm(&form);
    EXPECT_EQ(Screen->ActiveForm(), &form);
    Screen->SetActiveForm(nullptr);
    EXPECT_NE(Screen->ActiveForm(), &form);
    {
        TForm gone;
        // The form is destroyed at the end of this block while it is still the active one. The
        // screen has to forget it, or ActiveForm() would return a dangling pointer.
        Screen->SetActiveForm(&gone);
    }
    EXPECT_EQ(Screen->ActiveForm(), nullptr);
    Screen->SetActiveForm(nullptr);
}

TEST(WindowMoveLoop, FollowsThePointerUntilTheRelease)
{
    TForm form;
    form.setGeometry(50, 60, 200, 100);
    form.show();
    QCoreApplication::processEvents();
    // Read after the form is shown, since the window system may place it elsewhere than asked.
    const QPoint origin = form.pos();
    bool running = false;
    // RunWindowMoveLoop() does not return until the button is released, so the pointer events have
    // to come from inside its loop. The timer is set before the call and fires once the loop runs.
    QTimer::singleShot(0, &form, [&] {
        running = true;
        QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), QPointF(110, 95), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(&form, &move);
        // From the start point (100, 80) to the global (110, 95) is (10, 15). The form follows at
        // the move itself, not just at the release.
        EXPECT_EQ(form.pos(), origin + QPoint(10, 15));
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(110, 95), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&form, &release);
    });
    RunWindowMoveLoop(&form, QPoint(100, 80));
    EXPECT_TRUE(running);
    EXPECT_EQ(form.pos(), origin + QPoint(10, 15));

    // A hidden window has no loop.
    form.hide();
    // No release is on its way this time, so a loop that did start would keep the test waiting;
    // returning at all is the result.
    RunWindowMoveLoop(&form, QPoint(0, 0));
}

} // namespace
