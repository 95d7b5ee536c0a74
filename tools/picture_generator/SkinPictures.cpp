// The skin pictures the program loads from its folder "skin".

#include "PictureDrawing.h"

#include <QLinearGradient>
#include <QPainterPath>
#include <QPolygon>
#include <QPolygonF>

#include <algorithm>
#include <cmath>

namespace {

// The skin's background: the dark blue-green base colour (28, 55, 55) with
// soft bands of a brighter green and blue sweeping across it, like an aurora.
QImage DrawAurora(int width, int height)
{
    QImage picture(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        const double v = static_cast<double>(y) / height;
        for (int x = 0; x < width; ++x) {
            const double u = static_cast<double>(x) / width;
            // Two curtains: their centre lines wave across the picture.
            const double first = 0.35 + 0.12 * std::sin(u * 5.3 + 0.8) + 0.05 * std::sin(u * 13.1);
            const double second = 0.62 + 0.10 * std::sin(u * 3.7 + 2.1) + 0.04 * std::sin(u * 17.9 + 1.0);
            const double glowFirst = std::exp(-std::pow((v - first) / 0.07, 2.0));
            const double glowSecond = std::exp(-std::pow((v - second) / 0.05, 2.0));
            const double shimmer = 0.85 + 0.15 * std::sin(u * 61.0 + v * 7.0);
            const double green = glowFirst * shimmer;
            const double blue = glowSecond * shimmer;
            const double vignette = 1.0 - 0.35 * std::pow(std::hypot(u - 0.5, v - 0.5) / 0.7071, 2.0);
            const auto channel = [&](double base, double a, double b) {
                const double value = (base + a * green + b * blue) * vignette;
                return static_cast<int>(std::clamp(std::lround(value), 0L, 255L));
            };
            line[x] = qRgb(channel(28, 20, 30), channel(55, 120, 70), channel(55, 80, 140));
        }
    }
    return picture;
}


// Yellow is the key colour of the transparent copies: only where a picture
// is meant to be transparent. Shapes on it are drawn without antialiasing,
// so no blend of yellow with a shape's colour appears at their edges.
const QColor Key(255, 255, 0);
const QColor Base(28, 55, 55);
const QColor Glow(57, 113, 113);
const QColor Control(75, 147, 167);
const QColor Highlight(75, 175, 197);
const QColor Light(227, 240, 240);

QImage KeyPicture(int width, int height)
{
    return NewPicture(width, height, Key);
}

// A vertical gradient over the whole picture.
QImage GradientPicture(int width, int height, const QColor& top, const QColor& bottom)
{
    QImage picture = NewPicture(width, height, top);
    QPainter painter(&picture);
    QLinearGradient gradient(0, 0, 0, height);
    gradient.setColorAt(0.0, top);
    gradient.setColorAt(1.0, bottom);
    painter.fillRect(picture.rect(), gradient);
    return picture;
}

// The overlay of the caption-on-sheet forms: a faint grid of interlocking
// pieces, bright lines on black (the blend adds only the lines' light).
QImage DrawPuzzle(int width, int height)
{
    QImage picture = NewPicture(width, height, Qt::black);
    QPainter painter(&picture);
    BeginSmooth(painter);
    painter.setPen(QPen(QColor(120, 200, 200), 2.0));
    constexpr int Piece = 64;
    for (int y = 0; y <= height; y += Piece) {
        for (int x = 0; x + Piece <= width; x += Piece) {
            QPainterPath edge(QPointF(x, y));
            edge.lineTo(x + Piece * 0.38, y);
            const qreal bump = ((x / Piece + y / Piece) % 2 == 0) ? -10.0 : 10.0;
            edge.cubicTo(x + Piece * 0.30, y + bump, x + Piece * 0.70, y + bump, x + Piece * 0.62, y);
            edge.lineTo(x + Piece, y);
            painter.drawPath(edge);
        }
    }
    for (int x = 0; x <= width; x += Piece) {
        for (int y = 0; y + Piece <= height; y += Piece) {
            QPainterPath edge(QPointF(x, y));
            edge.lineTo(x, y + Piece * 0.38);
            const qreal bump = ((x / Piece + y / Piece) % 2 == 0) ? 10.0 : -10.0;
            edge.cubicTo(x + bump, y + Piece * 0.30, x + bump, y + Piece * 0.70, x, y + Piece * 0.62);
            edge.lineTo(x, y + Piece);
            painter.drawPath(edge);
        }
    }
    return picture;
}

// The product logo: three overlapping rings over a bar, light on black.
QImage DrawProductLogo()
{
    QImage picture = NewPicture(220, 100, Qt::black);
    QPainter painter(&picture);
    BeginSmooth(painter);
    painter.setBrush(Qt::NoBrush);
    const QColor colours[] = {QColor(120, 220, 220), QColor(140, 200, 240), QColor(200, 240, 240)};
    for (int i = 0; i < 3; ++i) {
        painter.setPen(QPen(colours[i], 7.0));
        painter.drawEllipse(QPointF(55.0 + i * 45.0, 45.0), 32.0, 32.0);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(180, 230, 230));
    painter.drawRoundedRect(QRectF(20, 86, 180, 8), 4, 4);
    return picture;
}

// The home logo: a house, light on black.
QImage DrawHomeLogo()
{
    QImage picture = NewPicture(100, 100, Qt::black);
    QPainter painter(&picture);
    BeginSmooth(painter);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(190, 235, 235));
    painter.drawPolygon(QPolygonF({QPointF(50, 10), QPointF(92, 48), QPointF(8, 48)}));
    painter.drawRect(QRectF(20, 46, 60, 44));
    painter.setBrush(Qt::black);
    painter.drawRect(QRectF(42, 62, 16, 28));
    return picture;
}

// A section tab's shape: the tab in the base colour, outside it the key.
// side -1: the leftmost (curved left edge), 1: the rightmost, 0: a middle one.
QImage DrawTabShape(int side)
{
    constexpr int Width = 140;
    constexpr int Height = 32;
    QImage picture = KeyPicture(Width, Height);
    QPainter painter(&picture);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Glow);
    const int left = side < 0 ? 10 : 6;
    const int right = side > 0 ? Width - 10 : Width - 6;
    QPolygon shape({QPoint(left, Height), QPoint(left + 8, 0), QPoint(right - 8, 0), QPoint(right, Height)});
    if (side < 0)
        shape.setPoint(0, QPoint(0, Height));
    if (side > 0)
        shape.setPoint(3, QPoint(Width, Height));
    painter.drawPolygon(shape);
    return picture;
}

// A pin: a round head on a needle; pushed in (pinned) it stands upright and
// shorter.
void DrawPin(QPainter& painter, int cx, int cy, bool pinned)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(Light);
    if (pinned) {
        painter.drawEllipse(QPoint(cx, cy - 2), 3, 3);
        painter.drawRect(cx - 5, cy + 1, 11, 2);
        painter.drawRect(cx, cy + 3, 1, 3);
    } else {
        painter.drawEllipse(QPoint(cx - 3, cy), 3, 3);
        painter.drawRect(cx, cy - 4, 2, 9);
        painter.drawRect(cx + 2, cy, 5, 1);
    }
}

// A cross of two thick diagonals.
void DrawCross(QPainter& painter, int cx, int cy)
{
    painter.setPen(QPen(Light, 2.0));
    painter.drawLine(cx - 4, cy - 4, cx + 4, cy + 4);
    painter.drawLine(cx + 4, cy - 4, cx - 4, cy + 4);
}

// A minimise bar.
void DrawMinimise(QPainter& painter, int cx, int cy)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(Light);
    painter.drawRect(cx - 5, cy + 3, 10, 2);
}

// A small house (the start screen).
void DrawHouse(QPainter& painter, int cx, int cy)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(Light);
    painter.drawPolygon(QPolygon({QPoint(cx, cy - 6), QPoint(cx + 6, cy), QPoint(cx - 6, cy)}));
    painter.drawRect(cx - 4, cy, 8, 5);
}

// The caption's glyph strip: the pin over the pin cell (strip x 0..41) and
// the cross over the close cell (41..81).
QImage DrawCaptionGlyphs(bool pinned)
{
    QImage picture = KeyPicture(83, 16);
    QPainter painter(&picture);
    DrawPin(painter, 20, 8, pinned);
    DrawCross(painter, 61, 8);
    return picture;
}

// The menu band's four window buttons of 37 pixels each: pin, start screen,
// minimise, close.
QImage DrawBandGlyphs(bool pinned)
{
    QImage picture = KeyPicture(148, 17);
    QPainter painter(&picture);
    DrawPin(painter, 18, 8, pinned);
    DrawHouse(painter, 55, 9);
    DrawMinimise(painter, 92, 8);
    DrawCross(painter, 129, 8);
    return picture;
}

// The corner strip's three window buttons: start screen, minimise, close.
QImage DrawCornerGlyphs()
{
    QImage picture = KeyPicture(113, 17);
    QPainter painter(&picture);
    DrawHouse(painter, 18, 9);
    DrawMinimise(painter, 56, 8);
    DrawCross(painter, 94, 8);
    return picture;
}

// A button's background: a rounded cell with a gradient, the corners keyed.
QImage DrawButtonBack(const QColor& top, const QColor& bottom, const QColor& border)
{
    QImage picture = KeyPicture(41, 16);
    QImage face = GradientPicture(41, 16, top, bottom);
    QPainter painter(&picture);
    QPainterPath cell;
    cell.addRoundedRect(QRectF(0, 0, 41, 16), 4, 4);
    painter.setClipPath(cell);
    painter.drawImage(0, 0, face);
    painter.setClipping(false);
    painter.setPen(border);
    painter.setBrush(Qt::NoBrush);
    painter.drawLine(3, 15, 37, 15);
    return picture;
}

// The grip marks: rows of small dots on the base colour (the key is the
// top-left pixel's colour).
QImage DrawGrip(int width, int height)
{
    QImage picture = NewPicture(width, height, Base);
    QPainter painter(&picture);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Highlight);
    for (int y = 1; y + 2 <= height; y += 4)
        for (int x = 1; x + 2 <= width; x += 4)
            painter.drawRect(x, y, 2, 2);
    return picture;
}

// The hint window's icon: a round "i" mark from a dot and a bar.
QImage DrawHintInfo()
{
    QImage picture = KeyPicture(16, 16);
    QPainter painter(&picture);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Control);
    painter.drawEllipse(0, 0, 15, 15);
    painter.setBrush(Qt::white);
    painter.drawRect(7, 3, 2, 2);
    painter.drawRect(7, 6, 2, 7);
    return picture;
}

} // namespace

std::vector<std::pair<std::string, QImage>> DrawSkinPictures()
{
    return {{"aurorabig.bmp", DrawAurora(1280, 1024)},
            {"puzzle.bmp", DrawPuzzle(640, 512)},
            {"KV.bmp", DrawProductLogo()},
            {"Home.bmp", DrawHomeLogo()},
            {"main_menu_left.bmp", DrawTabShape(-1)},
            {"main_menu_middle.bmp", DrawTabShape(0)},
            {"main_menu_right.bmp", DrawTabShape(1)},
            {"main_menu_def.bmp", GradientPicture(140, 32, Glow, Base)},
            {"main_menu_over.bmp", GradientPicture(140, 32, Highlight, Glow)},
            {"main_menu_sel.bmp", GradientPicture(140, 32, Control, Glow)},
            {"main_menu_bottom.bmp", GradientPicture(1280, 4, Control, Base)},
            {"menu_ot_c.bmp", DrawCaptionGlyphs(false)},
            {"menu_ct_c.bmp", DrawCaptionGlyphs(true)},
            {"menu_ot_m_im.bmp", DrawBandGlyphs(false)},
            {"menu_ct_m_im.bmp", DrawBandGlyphs(true)},
            {"menu_ot_m_nt.bmp", DrawCornerGlyphs()},
            {"back_def.bmp", DrawButtonBack(QColor(40, 78, 82), QColor(24, 46, 48), Base)},
            {"back_over.bmp", DrawButtonBack(Highlight, Control, Light)},
            {"back_click.bmp", DrawButtonBack(QColor(20, 40, 44), Control, Highlight)},
            {"grip_bottom.bmp", DrawGrip(40, 6)},
            {"grip_leftright.bmp", DrawGrip(6, 40)},
            {"HintInfo.bmp", DrawHintInfo()}};
}
