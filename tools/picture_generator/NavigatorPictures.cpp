// The pictures of the navigation window: the glyphs its row drawing blends
// or fits (no thumbnail, report, SR, PR, PDF, loaded eyes, hanging marks,
// failed), the worklist's done mark on pure blue, the six tab pictures, the
// patient-stepping arrows and the tree's plus and minus marks; also the
// signs of the study-not-found dialog and of the message window.

#include "PictureDrawing.h"

#include <QPainterPath>
#include <QPolygonF>

namespace {

constexpr int Glyph = 50;

// A document with folded corner and a few lines: report-like pictures.
QImage Document(const QColor& accent, int marks)
{
    QImage picture = NewPicture(Glyph, Glyph, Qt::black);
    QPainter painter(&picture);
    BeginSmooth(painter);
    QPolygonF page;
    page << QPointF(12, 6) << QPointF(32, 6) << QPointF(40, 14) << QPointF(40, 44) << QPointF(12, 44);
    painter.setPen(QPen(QColor(220, 220, 220), 2));
    painter.setBrush(QColor(245, 245, 245));
    painter.drawPolygon(page);
    painter.setPen(QPen(accent, 3));
    for (int i = 0; i < marks; ++i)
        painter.drawLine(QPointF(17, 18 + i * 7), QPointF(35, 18 + i * 7));
    return picture;
}

QImage NoThumbnail(const QColor& frame)
{
    QImage picture = NewPicture(Glyph, Glyph, Qt::black);
    QPainter painter(&picture);
    BeginSmooth(painter);
    painter.setPen(QPen(frame, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(8, 8, 34, 34));
    painter.drawLine(QPointF(8, 42), QPointF(42, 8));
    return picture;
}

QImage Eye(const QColor& iris)
{
    QImage picture = NewPicture(Glyph / 2, Glyph / 2 - 7, Qt::black);
    QPainter painter(&picture);
    BeginSmooth(painter);
    painter.setPen(QPen(QColor(230, 230, 230), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QRectF(2, 3, 21, 12));
    painter.setPen(Qt::NoPen);
    painter.setBrush(iris);
    painter.drawEllipse(QPointF(12.5, 9), 4, 4);
    return picture;
}

QImage Mark(const QColor& colour, bool tick)
{
    QImage picture = NewPicture(20, 18, Qt::black);
    QPainter painter(&picture);
    BeginSmooth(painter);
    painter.setPen(QPen(colour, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    if (tick) {
        painter.drawPolyline(QPolygonF({QPointF(3, 9), QPointF(8, 14), QPointF(17, 3)}));
    } else {
        painter.drawLine(QPointF(4, 3), QPointF(16, 15));
        painter.drawLine(QPointF(16, 3), QPointF(4, 15));
    }
    return picture;
}

QImage Tab(int kind)
{
    // The key colour is the top-left pixel: the tab colour, so that the
    // smoothed edges left after masking blend into the tab.
    QImage picture = NewPicture(Glyph, Glyph, QColor(75, 147, 167));
    QPainter painter(&picture);
    BeginSmooth(painter);
    painter.setPen(QPen(Qt::white, 3));
    painter.setBrush(Qt::NoBrush);
    switch (kind) {
    case 0: // patients: a head and shoulders
        painter.drawEllipse(QPointF(25, 17), 8, 8);
        painter.drawArc(QRectF(10, 28, 30, 26), 0, 180 * 16);
        break;
    case 1: // CD
        painter.drawEllipse(QPointF(25, 25), 19, 19);
        painter.drawEllipse(QPointF(25, 25), 5, 5);
        break;
    case 2: // list
        for (int i = 0; i < 4; ++i)
            painter.drawLine(QPointF(10, 12 + i * 9), QPointF(40, 12 + i * 9));
        break;
    case 3: // folder
        painter.drawPolygon(QPolygonF({QPointF(6, 14), QPointF(20, 14), QPointF(24, 19), QPointF(44, 19),
                                       QPointF(44, 40), QPointF(6, 40)}));
        break;
    case 4: // USB drive
        painter.drawRect(QRectF(17, 18, 16, 26));
        painter.drawRect(QRectF(20, 8, 10, 10));
        break;
    default: // downloads: an arrow into a tray
        painter.drawLine(QPointF(25, 6), QPointF(25, 32));
        painter.drawPolyline(QPolygonF({QPointF(15, 22), QPointF(25, 32), QPointF(35, 22)}));
        painter.drawPolyline(QPolygonF({QPointF(8, 34), QPointF(8, 43), QPointF(42, 43), QPointF(42, 34)}));
        break;
    }
    return picture;
}

QImage Step(int kind)
{
    QImage picture = NewPicture(20, 20, QColor(75, 147, 167));
    QPainter painter(&picture);
    BeginSmooth(painter);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    const bool back = kind < 2;
    const bool edge = kind == 0 || kind == 3;
    const qreal tip = back ? 5 : 15;
    const qreal base = back ? 14 : 6;
    painter.drawPolygon(QPolygonF({QPointF(base, 4), QPointF(tip, 10), QPointF(base, 16)}));
    if (edge)
        painter.drawRect(QRectF(back ? 3 : 15, 4, 2, 12));
    return picture;
}

QImage PlusMinus(bool plus)
{
    // A margin of the key colour (the top-left pixel) around the mark.
    QImage picture = NewPicture(11, 11, QColor(255, 0, 255));
    QPainter painter(&picture);
    painter.setPen(Qt::white);
    painter.drawRect(1, 1, 8, 8);
    painter.drawLine(3, 5, 7, 5);
    if (plus)
        painter.drawLine(5, 3, 5, 7);
    return picture;
}

QImage DoneMark()
{
    QImage picture = NewPicture(26, 26, QColor(0, 0, 255));
    QPainter painter(&picture);
    painter.setPen(QPen(QColor(60, 220, 60), 3, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    painter.drawPolyline(QPolygon({QPoint(5, 13), QPoint(10, 19), QPoint(21, 6)}));
    return picture;
}

// A yellow warning triangle with an exclamation mark on white.
QImage WarningSign()
{
    QImage picture = NewPicture(80, 80, Qt::white);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(40, 40, 40), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(QColor(250, 200, 30));
    painter.drawPolygon(QPolygon({QPoint(40, 6), QPoint(75, 72), QPoint(5, 72)}));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(40, 40, 40));
    painter.drawRoundedRect(QRectF(36.5, 26, 7, 28), 3, 3);
    painter.drawEllipse(QRectF(36, 59, 8, 8));
    return picture;
}

// A red disc with a white cross on white: the message window's error sign.
QImage ErrorSign()
{
    QImage picture = NewPicture(80, 80, Qt::white);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(40, 40, 40), 3));
    painter.setBrush(QColor(210, 40, 40));
    painter.drawEllipse(QRectF(6, 6, 68, 68));
    painter.setPen(QPen(Qt::white, 8, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(27, 27), QPointF(53, 53));
    painter.drawLine(QPointF(53, 27), QPointF(27, 53));
    return picture;
}

// A blue disc with a white "i" on white: the message window's information sign.
QImage InformationSign()
{
    QImage picture = NewPicture(80, 80, Qt::white);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(40, 40, 40), 3));
    painter.setBrush(QColor(50, 110, 200));
    painter.drawEllipse(QRectF(6, 6, 68, 68));
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(35, 18, 10, 10));
    painter.drawRoundedRect(QRectF(35.5, 33, 9, 30), 3, 3);
    return picture;
}

} // namespace

std::vector<std::pair<std::string, QImage>> DrawNavigatorPictures()
{
    return {
        {"NavNoThumb", NoThumbnail(QColor(75, 147, 167))},
        {"NavNoThumbCD", NoThumbnail(QColor(200, 160, 60))},
        {"NavReport", Document(QColor(75, 147, 167), 4)},
        {"NavSR", Document(QColor(200, 120, 60), 3)},
        {"NavPR", Document(QColor(150, 90, 200), 2)},
        {"NavPDF", Document(QColor(210, 40, 40), 1)},
        {"NavEye", Eye(QColor(90, 200, 90))},
        {"NavEye2", Eye(QColor(90, 160, 230))},
        {"NavHangOK", Mark(QColor(80, 220, 80), true)},
        {"NavHangNOK", Mark(QColor(230, 170, 40), true)},
        {"NavHangEmpty", NewPicture(20, 18, Qt::black)},
        {"NavFailed", Mark(QColor(230, 60, 60), false)},
        {"NavOk", DoneMark()},
        {"NavTabPat", Tab(0)},
        {"NavTabCD", Tab(1)},
        {"NavTabList", Tab(2)},
        {"NavTabDir", Tab(3)},
        {"NavTabUSB", Tab(4)},
        {"NavTabDown", Tab(5)},
        {"NavFirst", Step(0)},
        {"NavPrevious", Step(1)},
        {"NavNext", Step(2)},
        {"NavLast", Step(3)},
        {"NavPlus", PlusMinus(true)},
        {"NavMinus", PlusMinus(false)},
        {"NoStudyWarn", WarningSign()},
        {"MessageWarn", WarningSign()},
        {"MessageError", ErrorSign()},
        {"MessageInfo", InformationSign()},
    };
}
