// The pictures of the viewport layout buttons and of the side panel: every
// layout button and its selected twin shows its arrangement of viewports
// (monitor layouts) or of image tiles (tile layouts); the side panel's cloud
// logo, the eight frames of its checking and upload animations, the three
// upload state images, the tools button glyph and the tree's plus and minus.

#include "PictureDrawing.h"

#include <QPainterPath>
#include <QPolygonF>

#include <cmath>

namespace {

constexpr int LayoutGlyph = 41;
const QColor PanelDark(28, 55, 55);
const QColor PanelTheme(75, 147, 167);
// Image lists mask this colour out.
const QColor ListMask(255, 0, 255);

struct Arrangement
{
    int Code;
    int Rows;
    int Columns;
};

const Arrangement MonitorArrangements[] = {{0, 1, 1}, {1, 1, 2}, {2, 2, 1}, {3, 2, 2},
                                           {6, 2, 3}, {7, 3, 2}, {8, 3, 3}, {9, 2, 4}};
const Arrangement TileArrangements[] = {{1, 1, 1}, {2, 1, 2}, {3, 2, 1}, {5, 2, 2},
                                        {6, 2, 3}, {7, 2, 4}, {8, 3, 4}, {9, 4, 5}};

// Rows x columns of cells inside a frame; monitor layouts show a screen with
// a stand, tile layouts a sheet of small images.
QImage LayoutPicture(const Arrangement& a, bool monitor, bool selected)
{
    QImage picture = NewPicture(LayoutGlyph, LayoutGlyph, selected ? PanelTheme : PanelDark);
    QPainter painter(&picture);
    BeginSmooth(painter);
    const QColor line = selected ? QColor(255, 255, 255) : QColor(170, 205, 215);
    const QColor cell = selected ? QColor(255, 255, 255) : QColor(120, 175, 190);
    QRectF area = monitor ? QRectF(4, 5, 33, 25) : QRectF(5, 5, 31, 31);
    painter.setPen(QPen(line, 1.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(area);
    if (monitor) {
        painter.drawLine(QPointF(20.5, 30), QPointF(20.5, 35));
        painter.drawLine(QPointF(13, 35.5), QPointF(28, 35.5));
    }
    const qreal gap = a.Rows * a.Columns > 9 ? 1.0 : 2.0;
    area.adjust(2.5, 2.5, -2.5, -2.5);
    const qreal w = (area.width() - gap * (a.Columns - 1)) / a.Columns;
    const qreal h = (area.height() - gap * (a.Rows - 1)) / a.Rows;
    painter.setPen(Qt::NoPen);
    painter.setBrush(cell);
    for (int r = 0; r < a.Rows; ++r)
        for (int c = 0; c < a.Columns; ++c)
            painter.drawRect(QRectF(area.left() + c * (w + gap), area.top() + r * (h + gap), w, h));
    return picture;
}

// A small cloud over an arrow: the cloud service's logo.
QImage CloudLogo()
{
    QImage picture = NewPicture(17, 17, PanelTheme);
    QPainter painter(&picture);
    BeginSmooth(painter);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(1, 6, 7, 7));
    painter.drawEllipse(QRectF(5, 2, 8, 8));
    painter.drawEllipse(QRectF(9, 6, 7, 7));
    painter.drawRect(QRectF(4.5, 9, 8, 4));
    painter.setBrush(PanelTheme);
    painter.drawPolygon(QPolygonF({QPointF(8.5, 5), QPointF(12, 9), QPointF(5, 9)}));
    return picture;
}

// Frame n of eight: a ring of dots with one bright dot going round (checking)
// or an arrow rising through a bar (uploading).
QImage AnimationFrame(int n, bool upload)
{
    QImage picture = NewPicture(24, 24, ListMask);
    QPainter painter(&picture);
    painter.setPen(Qt::NoPen);
    if (!upload) {
        for (int i = 0; i < 8; ++i) {
            const double angle = i * M_PI / 4.0;
            painter.setBrush(i == n ? QColor(255, 255, 255) : QColor(120, 175, 190));
            painter.drawEllipse(QRectF(10 + 8 * std::cos(angle), 10 + 8 * std::sin(angle), 4, 4));
        }
        return picture;
    }
    painter.setBrush(QColor(120, 175, 190));
    painter.drawRect(QRectF(4, 19, 16, 3));
    painter.setBrush(Qt::white);
    const qreal top = 14 - n * 1.5;
    painter.drawPolygon(QPolygonF({QPointF(12, top), QPointF(17, top + 5), QPointF(7, top + 5)}));
    painter.drawRect(QRectF(10, top + 5, 4, 4));
    return picture;
}

// The still images: a tick (finished), a dash (nothing to upload) and two
// bars (paused).
QImage StateImage(int kind)
{
    QImage picture = NewPicture(24, 24, ListMask);
    QPainter painter(&picture);
    painter.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    if (kind == 0) {
        painter.drawPolyline(QPolygonF({QPointF(5, 12), QPointF(10, 17), QPointF(19, 7)}));
    } else if (kind == 1) {
        painter.drawLine(QPointF(6, 12), QPointF(18, 12));
    } else {
        painter.drawLine(QPointF(9, 6), QPointF(9, 18));
        painter.drawLine(QPointF(15, 6), QPointF(15, 18));
    }
    return picture;
}

// Three horizontal bars with sliders: the tools button's glyph.
QImage ToolsGlyph()
{
    QImage picture = NewPicture(16, 16, PanelTheme);
    QPainter painter(&picture);
    painter.setPen(QPen(Qt::white, 1));
    for (int i = 0; i < 3; ++i)
        painter.drawLine(QPointF(1, 3.5 + i * 5), QPointF(15, 3.5 + i * 5));
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    const int knobs[] = {4, 10, 6};
    for (int i = 0; i < 3; ++i)
        painter.drawRect(QRectF(knobs[i], 2 + i * 5, 3, 3));
    return picture;
}

// Plus or minus in a small box; the top-left pixel's colour is transparent.
QImage TreeMark(bool plus)
{
    QImage picture = NewPicture(11, 11, ListMask);
    QPainter painter(&picture);
    painter.setPen(QPen(Qt::white, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRect(1, 1, 8, 8));
    painter.drawLine(QPoint(3, 5), QPoint(7, 5));
    if (plus)
        painter.drawLine(QPoint(5, 3), QPoint(5, 7));
    return picture;
}

} // namespace

std::vector<std::pair<std::string, QImage>> DrawSidePanelPictures()
{
    std::vector<std::pair<std::string, QImage>> pictures;
    for (const Arrangement& a : MonitorArrangements) {
        const std::string name = "LayoutMonitor" + std::to_string(a.Code);
        pictures.emplace_back(name, LayoutPicture(a, true, false));
        pictures.emplace_back(name + "Sel", LayoutPicture(a, true, true));
    }
    for (const Arrangement& a : TileArrangements) {
        const std::string name = "LayoutTile" + std::to_string(a.Code);
        pictures.emplace_back(name, LayoutPicture(a, false, false));
        pictures.emplace_back(name + "Sel", LayoutPicture(a, false, true));
    }
    pictures.emplace_back("SidePanelCloudLogo", CloudLogo());
    for (int n = 0; n < 8; ++n) {
        pictures.emplace_back("SidePanelChecking" + std::to_string(n), AnimationFrame(n, false));
        pictures.emplace_back("SidePanelUploading" + std::to_string(n), AnimationFrame(n, true));
    }
    pictures.emplace_back("SidePanelUploadFinished0", StateImage(0));
    pictures.emplace_back("SidePanelNothingToUpload0", StateImage(1));
    pictures.emplace_back("SidePanelUploadPaused0", StateImage(2));
    pictures.emplace_back("SidePanelTools", ToolsGlyph());
    pictures.emplace_back("SidePanelPlus", TreeMark(true));
    pictures.emplace_back("SidePanelMinus", TreeMark(false));
    return pictures;
}
