// The mouse tool cursors 20 to 39: 32 x 32 pictures with transparent
// background, drawn as white strokes with a black edge so that they show on
// dark and light images alike, each with the hot spot where it acts.

#include "PictureDrawing.h"

#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

constexpr int CursorSize = 32;

// Strokes the path twice: a wide black edge, then the white line.
void Outlined(QPainter& painter, const QPainterPath& path, bool filled = false)
{
    // The caller may have left a brush set, as CENWIN does with black; without this reset the edge
    // stroke would fill the whole shape with it.
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::black, 4.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(path);
    // The white line is two pixels wide over a black one of four, which leaves one pixel of black
    // on either side.
    painter.setPen(QPen(Qt::white, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    if (filled)
        painter.setBrush(Qt::white);
    painter.drawPath(path);
}

QPainterPath Line(QPointF a, QPointF b)
{
    QPainterPath p(a);
    p.lineTo(b);
    return p;
}

// The small cross at the hot spot that most tools carry.
QPainterPath HotCross(QPointF at)
{
    // The arms reach five pixels each way, so around the usual hot spot (6, 6) the cross spans 1
    // to 11 and stays inside the picture.
    QPainterPath p = Line(at + QPointF(-5, 0), at + QPointF(5, 0));
    p.addPath(Line(at + QPointF(0, -5), at + QPointF(0, 5)));
    return p;
}

QPainterPath Magnifier(QPointF centre, bool plus, bool minus)
{
    QPainterPath p;
    p.addEllipse(centre, 7, 7);
    // The handle starts at the rim: (5, 5) lies about 7.07 from the centre and the lens has a
    // radius of 7. For a centre of (12, 12) it ends at (24, 24).
    p.addPath(Line(centre + QPointF(5, 5), centre + QPointF(12, 12)));
    // Plus and minus share the level bar; only plus gets the upright one as well.
    if (plus || minus)
        p.addPath(Line(centre + QPointF(-3.5, 0), centre + QPointF(3.5, 0)));
    if (plus)
        p.addPath(Line(centre + QPointF(0, -3.5), centre + QPointF(0, 3.5)));
    return p;
}

QPainterPath Arrow(QPointF from, QPointF to)
{
    QPainterPath p = Line(from, to);
    // d is the unit vector along the shaft and n stands at right angles to it. Dividing by at
    // least 1 avoids a division by zero when both points are equal. From (16, 16) to (16, 3) d is
    // (0, -1) and n is (1, 0), so the two barbs end at (20, 9) and (12, 9).
    const QPointF d = (to - from) / std::max(1.0, std::hypot((to - from).x(), (to - from).y()));
    const QPointF n(-d.y(), d.x());
    p.addPath(Line(to, to - d * 6 + n * 4));
    p.addPath(Line(to, to - d * 6 - n * 4));
    return p;
}

// Each case collects its shape in one path, which is outlined once at the end. The hot spot starts
// at (6, 6), where HotCross is drawn; a case without that cross sets a hot spot of its own. An
// unknown number leaves the path empty and gives a transparent picture.
QImage Cursor(int number, QPoint& hotSpot)
{
    QImage picture(CursorSize, CursorSize, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, so it has to be cleared before anything is drawn.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    BeginSmooth(painter);
    hotSpot = QPoint(6, 6);
    const QPointF hot(6, 6);
    QPainterPath p;
    switch (number) {
    case 20:   // ZOOMIN
    case 21:   // ZOOMOUT
    case 36:   // ZOOMGLAS
        // The hot spot is the centre of the lens. Number 36 asks for neither plus nor minus and
        // gets an empty lens.
        hotSpot = QPoint(12, 12);
        p = Magnifier(QPointF(12, 12), number == 20, number == 21);
        break;
    case 22: {   // POINTER
        hotSpot = QPoint(3, 3);
        p.moveTo(3, 3);
        p.lineTo(3, 22);
        p.lineTo(8, 17);
        p.lineTo(12, 26);
        p.lineTo(15, 24);
        p.lineTo(11, 16);
        p.lineTo(18, 16);
        p.closeSubpath();
        // This is the one filled shape, so it is drawn here and returned at once; the common
        // outline at the end would lay another black edge over the white filling.
        Outlined(painter, p, true);
        return picture;
    }
    case 23:   // PAN
        // Four arrows start from the centre, which is the hot spot, and each is 13 pixels long.
        hotSpot = QPoint(16, 16);
        p = Arrow(QPointF(16, 16), QPointF(16, 3));
        p.addPath(Arrow(QPointF(16, 16), QPointF(16, 29)));
        p.addPath(Arrow(QPointF(16, 16), QPointF(3, 16)));
        p.addPath(Arrow(QPointF(16, 16), QPointF(29, 16)));
        break;
    case 24:   // LINE
        p = HotCross(hot);
        p.addPath(Line(QPointF(14, 26), QPointF(28, 12)));
        break;
    case 25:   // CIRCLE
        p = HotCross(hot);
        p.addEllipse(QPointF(21, 21), 8, 6);
        break;
    case 26:   // RECTANGLE
        p = HotCross(hot);
        p.addRect(QRectF(13, 15, 15, 11));
        break;
    case 27:   // ARROW
        p = HotCross(hot);
        p.addPath(Arrow(QPointF(28, 28), QPointF(14, 14)));
        break;
    case 28:   // ANGLE
        p = HotCross(hot);
        // moveTo begins a separate subpath, so the angle is not joined to the cross.
        p.moveTo(28, 14);
        p.lineTo(14, 27);
        p.lineTo(29, 27);
        break;
    case 29:   // TEXT
        p = HotCross(hot);
        p.addPath(Line(QPointF(14, 14), QPointF(28, 14)));
        p.addPath(Line(QPointF(21, 14), QPointF(21, 28)));
        break;
    case 30:   // DIST
        p = HotCross(hot);
        p.addPath(Line(QPointF(13, 22), QPointF(29, 22)));
        p.addPath(Line(QPointF(13, 18), QPointF(13, 26)));
        p.addPath(Line(QPointF(29, 18), QPointF(29, 26)));
        break;
    case 31:   // DENSITY
        p = HotCross(hot);
        p.addRect(QRectF(14, 14, 14, 14));
        p.addPath(Line(QPointF(14, 21), QPointF(28, 21)));
        p.addPath(Line(QPointF(21, 14), QPointF(21, 28)));
        break;
    case 32:   // SCROLL
        hotSpot = QPoint(16, 16);
        p = Arrow(QPointF(16, 14), QPointF(16, 3));
        p.addPath(Arrow(QPointF(16, 18), QPointF(16, 29)));
        p.addRect(QRectF(10, 13, 12, 6));
        break;
    case 33:   // CENWIN
        hotSpot = QPoint(16, 16);
        p.addEllipse(QPointF(16, 16), 11, 11);
        p.addPath(Line(QPointF(16, 5), QPointF(16, 27)));
        // The dark half is painted directly, because the common outline only strokes the path, and
        // it comes first so that the outline lies on top. Qt counts angles in sixteenths of a
        // degree, counter-clockwise from three o'clock: starting at 90 and sweeping 180 degrees
        // fills the left half. The rectangle bounds the same circle of radius 11 around (16, 16).
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        painter.drawPie(QRectF(5, 5, 22, 22), 90 * 16, 180 * 16);
        break;
    case 34:   // 3DCURSOR
        hotSpot = QPoint(16, 16);
        // The arms stop four pixels before the centre, which leaves room for the small ring around
        // the hot spot.
        p = Line(QPointF(2, 16), QPointF(12, 16));
        p.addPath(Line(QPointF(20, 16), QPointF(30, 16)));
        p.addPath(Line(QPointF(16, 2), QPointF(16, 12)));
        p.addPath(Line(QPointF(16, 20), QPointF(16, 30)));
        p.addEllipse(QPointF(16, 16), 3, 3);
        break;
    case 35:   // ZOOMINOUT
        hotSpot = QPoint(12, 12);
        p = Magnifier(QPointF(12, 12), false, false);
        // Both arrows start at (26, 18), to the right of the lens, and together form one upright
        // double arrow.
        p.addPath(Arrow(QPointF(26, 18), QPointF(26, 4)));
        p.addPath(Arrow(QPointF(26, 18), QPointF(26, 30)));
        break;
    case 37:   // DRAGDROP
        hotSpot = QPoint(3, 3);
        // The arrow's tip at (4, 4) points to the hot spot just beside it, and its tail ends near
        // the corner of the dragged box.
        p = Arrow(QPointF(16, 16), QPointF(4, 4));
        p.addRect(QRectF(14, 16, 15, 12));
        break;
    case 38:   // DELSEL
        p = HotCross(hot);
        p.addPath(Line(QPointF(15, 15), QPointF(28, 28)));
        p.addPath(Line(QPointF(28, 15), QPointF(15, 28)));
        break;
    case 39:   // RECTANGLESEND
        p = HotCross(hot);
        p.addRect(QRectF(13, 13, 13, 10));
        // The arrow leaves from the rectangle's lower edge, which lies at 13 + 10 = 23.
        p.addPath(Arrow(QPointF(20, 23), QPointF(29, 30)));
        break;
    default:
        break;
    }
    Outlined(painter, p);
    return picture;
}

} // namespace

std::vector<CursorPicture> DrawCursors()
{
    // The position in this table is the cursor number less 20, so the order must follow the
    // numbers: ZOOMGLAS stands at index 16 for 36, although Cursor() handles it beside 20 and 21.
    // A new number needs an entry here, a case in Cursor() and a wider loop.
    static const char* const names[] = {"ZOOMIN", "ZOOMOUT", "POINTER",  "PAN",      "LINE",     "CIRCLE",   "RECTANGLE",
                                        "ARROW",  "ANGLE",   "TEXT",     "DIST",     "DENSITY",  "SCROLL",   "CENWIN",
                                        "3DCURSOR", "ZOOMINOUT", "ZOOMGLAS", "DRAGDROP", "DELSEL", "RECTANGLESEND"};
    std::vector<CursorPicture> cursors;
    for (int number = 20; number <= 39; ++number) {
        CursorPicture cursor;
        cursor.Number = number;
        cursor.Name = names[number - 20];
        cursor.Picture = Cursor(number, cursor.HotSpot);
        cursors.push_back(cursor);
    }
    return cursors;
}
