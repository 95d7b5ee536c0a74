// The pictures of the cloud upload window: a cloud for each kind of page
// (an arrow rising into it for the offer and the upload, two bars for the
// pause, a tick for the end), a letter for the e-mail page, the small "i" of
// the information links, the letter drawn inside an empty e-mail field and
// the abort button's cross.
//
// The page pictures lie on the window's dark sheet: they are drawn smooth on
// its colour, and that colour is then replaced by the mask colour, which the
// window leaves undrawn (the bottom-left pixel holds it). The edit's letter
// and the cross are drawn on the controls' own colour.

#include "PictureDrawing.h"

#include <QPainterPath>
#include <QPolygonF>

#include <functional>

namespace {

const QColor CloudSheet(28, 55, 55);
const QColor CloudControl(75, 147, 167);
const QColor CloudLight(120, 175, 190);
const QColor CloudMask(255, 0, 255);

constexpr int CloudPageWidth = 120;
constexpr int CloudPageHeight = 90;

// Draws on the sheet colour, then turns that colour into the mask colour.
QImage MaskedPicture(int width, int height, const std::function<void(QPainter&)>& draw)
{
    QImage picture = NewPicture(width, height, CloudSheet);
    {
        QPainter painter(&picture);
        BeginSmooth(painter);
        draw(painter);
    }
    const QRgb sheet = CloudSheet.rgb();
    const QRgb mask = CloudMask.rgb();
    for (int y = 0; y < picture.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x)
            if (line[x] == sheet)
                line[x] = mask;
    }
    return picture;
}

// The cloud's outline as one path: three rounded bumps over a flat base.
QPainterPath CloudPath()
{
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    path.addEllipse(QRectF(8, 34, 36, 36));
    path.addEllipse(QRectF(30, 12, 50, 50));
    path.addEllipse(QRectF(66, 28, 44, 42));
    path.addRoundedRect(QRectF(26, 44, 66, 26), 6, 6);
    return path.simplified();
}

// The cloud in the controls' colour with a light rim; `mark` draws on it.
QImage CloudPicture(const std::function<void(QPainter&)>& mark)
{
    return MaskedPicture(CloudPageWidth, CloudPageHeight, [&](QPainter& painter) {
        painter.setPen(QPen(CloudLight, 2.5));
        painter.setBrush(CloudControl);
        painter.drawPath(CloudPath());
        mark(painter);
    });
}

QImage UploadCloud()
{
    return CloudPicture([](QPainter& painter) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawPolygon(QPolygonF({QPointF(59, 24), QPointF(75, 42), QPointF(43, 42)}));
        painter.drawRect(QRectF(53, 41, 12, 40));
        painter.setBrush(CloudLight);
        painter.drawRect(QRectF(40, 82, 38, 4));
    });
}

QImage PausedCloud()
{
    return CloudPicture([](QPainter& painter) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawRoundedRect(QRectF(46, 34, 10, 28), 2, 2);
        painter.drawRoundedRect(QRectF(62, 34, 10, 28), 2, 2);
    });
}

QImage FinishedCloud()
{
    return CloudPicture([](QPainter& painter) {
        painter.setPen(QPen(Qt::white, 7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPolyline(QPolygonF({QPointF(42, 47), QPointF(54, 59), QPointF(76, 33)}));
    });
}

// A letter with its flap.
void DrawLetter(QPainter& painter, const QRectF& r, const QColor& paper, const QColor& line, qreal width)
{
    painter.setPen(QPen(line, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(paper);
    painter.drawRect(r);
    painter.setBrush(Qt::NoBrush);
    const QPointF fold(r.center().x(), r.top() + r.height() * 0.55);
    painter.drawPolyline(QPolygonF({r.topLeft(), fold, r.topRight()}));
}

QImage MailPicture()
{
    return MaskedPicture(CloudPageWidth, CloudPageHeight, [](QPainter& painter) {
        DrawLetter(painter, QRectF(14, 18, 92, 60), CloudControl, Qt::white, 3);
        painter.setPen(QPen(CloudLight, 2));
        painter.drawLine(QPointF(18, 74), QPointF(46, 50));
        painter.drawLine(QPointF(102, 74), QPointF(74, 50));
    });
}

// A ring with the dot and bar of an "i".
QImage InfoPicture()
{
    return MaskedPicture(16, 16, [](QPainter& painter) {
        painter.setPen(QPen(Qt::white, 1.5));
        painter.setBrush(CloudControl);
        painter.drawEllipse(QRectF(1, 1, 14, 14));
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawEllipse(QRectF(7, 3.5, 2, 2));
        painter.drawRect(QRectF(7, 6.5, 2, 6));
    });
}

QImage MailHintPicture()
{
    QImage picture = NewPicture(20, 14, CloudControl);
    QPainter painter(&picture);
    BeginSmooth(painter);
    DrawLetter(painter, QRectF(1.5, 1.5, 17, 11), CloudControl, CloudLight, 1.2);
    return picture;
}

QImage AbortPicture()
{
    QImage picture = NewPicture(14, 14, CloudControl);
    QPainter painter(&picture);
    BeginSmooth(painter);
    painter.setPen(QPen(Qt::white, 2.5, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(3, 3), QPointF(11, 11));
    painter.drawLine(QPointF(11, 3), QPointF(3, 11));
    return picture;
}

} // namespace

std::vector<std::pair<std::string, QImage>> DrawCloudWindowPictures()
{
    return {
        {"CloudWindowUpload", UploadCloud()},     {"CloudWindowPaused", PausedCloud()},
        {"CloudWindowFinished", FinishedCloud()}, {"CloudWindowMail", MailPicture()},
        {"CloudWindowInfo", InfoPicture()},       {"CloudWindowMailHint", MailHintPicture()},
        {"CloudWindowAbort", AbortPicture()},
    };
}
