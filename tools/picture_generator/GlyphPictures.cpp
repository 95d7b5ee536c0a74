// The glyphs: one picture per icon number the program shows (resource number
// = icon number + 2), the substitute for a missing icon (1402), and the
// pictures of the start screen.

#include "PictureDrawing.h"

#include <QPainterPath>
#include <QPolygonF>
#include <QRadialGradient>

#include <array>
#include <cmath>

namespace {

constexpr int GlyphSize = 48;
constexpr int ResourceOffset = 2;
// This is also where icon number 1400 would land with the offset of 2, so that number has to stay
// out of IconNumbers.
constexpr int MissingIconResource = 1402;

// The command ids of the menu bands, the side bar and the tool icon grid,
// the caption glyphs of the forms, and the icon of user buttons (8000).
constexpr std::array<int, 91> IconNumbers = {
    110,  120,  130,  140,  150,  160,  170,  180,  200,  220,  250,  260,  280,  300,  310,
    320,  340,  370,  380,  390,  400,  410,  420,  430,  440,  460,  470,  480,  490,  500,  510,
    520,  530,  550,  560,  570,  590,  600,  610,  620,  650,  680,  700,  710,  720,  810,  880,
    900,  910,  930,  950,  960,  970,  980,  990,  1000, 1010, 1020, 1030, 1040, 1050, 1060,
    1070, 1080, 1090, 1100, 1200, 1260, 1270, 1280, 1290, 1330, 1340, 1350, 1360, 1370, 1380,
    1410, 1420, 1430, 1440, 1450, 1460, 1470, 1480, 1490, 1500, 1510, 1540, 1550, 8000};

// The glyphs and the program mark share these tile colours; the missing icon uses greys instead,
// which sets it apart.
const QColor TileTop(52, 96, 104);
const QColor TileBottom(20, 40, 44);
const QColor TileBorder(75, 147, 167);

// Places the corners evenly on a circle. As y grows downwards, -90 degrees puts the first corner
// at the top: three corners with radius 14 around (24, 22) start at (24, 8) and go on at about
// (36.1, 29).
QPolygonF RegularPolygon(QPointF centre, qreal radius, int corners, qreal startDegrees)
{
    QPolygonF polygon;
    for (int i = 0; i < corners; ++i) {
        const qreal angle = (startDegrees + 360.0 * i / corners) * M_PI / 180.0;
        polygon << QPointF(centre.x() + radius * std::cos(angle), centre.y() + radius * std::sin(angle));
    }
    return polygon;
}

// A symbol chosen by the icon number: its shape by the tens, its colour by the
// number itself, and one to three marks by the hundreds, so that neighbouring
// commands look different.
void DrawSymbol(QPainter& painter, int number)
{
    // The centre lies two pixels above the middle of the tile, at (24, 22), to leave room for the
    // marks along the lower edge.
    const QPointF centre(GlyphSize / 2.0, GlyphSize / 2.0 - 2.0);
    // The remainder keeps the hue within 0 to 359. For numbers that are multiples of ten, as those
    // in IconNumbers are, each step of ten turns the hue by ten degrees: 110 gives 110, 120 gives
    // 120 and 8000 gives 80.
    const QColor colour = QColor::fromHsv((number * 37) % 360, 150, 235);
    const QColor dark = colour.darker(170);
    painter.setPen(QPen(dark, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(colour);
    // Number 110 gives 11 % 8 = 3, the diamond, and 120 gives the cross. The shapes repeat after
    // 80, so 110 and 190 would share one and differ by colour only, or by marks when their
    // hundreds differ.
    switch ((number / 10) % 8) {
    case 0:
        painter.drawEllipse(centre, 12.0, 12.0);
        break;
    case 1:
        painter.drawRoundedRect(QRectF(centre.x() - 12, centre.y() - 12, 24, 24), 3, 3);
        break;
    case 2:
        painter.drawPolygon(RegularPolygon(centre, 14.0, 3, -90.0));
        break;
    case 3:
        painter.drawPolygon(RegularPolygon(centre, 14.0, 4, -90.0));
        break;
    case 4: {
        QPainterPath cross;
        cross.addRect(QRectF(centre.x() - 4, centre.y() - 13, 8, 26));
        cross.addRect(QRectF(centre.x() - 13, centre.y() - 4, 26, 8));
        // Merging the two bars into one outline keeps the pen from drawing their edges across the
        // middle of the cross.
        painter.drawPath(cross.simplified());
        break;
    }
    case 5:
        // Three bars with heights of 7, 14 and 21 stand on a common base ten pixels below the
        // centre; the top moves up by as much as the height grows.
        for (int i = 0; i < 3; ++i)
            painter.drawRect(QRectF(centre.x() - 12 + i * 9, centre.y() + 10 - (i + 1) * 7, 6, (i + 1) * 7));
        break;
    case 6:
        // The ring is only a thick stroke, so the pen carries the symbol's colour here and the
        // dark edge falls away.
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(colour, 5.0));
        painter.drawEllipse(centre, 11.0, 11.0);
        break;
    default:
        // Only the remainder 7 comes here: four squares of 11 pixels, set 13 apart.
        for (int row = 0; row < 2; ++row)
            for (int column = 0; column < 2; ++column)
                painter.drawRect(QRectF(centre.x() - 12 + column * 13, centre.y() - 12 + row * 13, 11, 11));
        break;
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(230, 240, 240));
    // Number 110 gets 1 % 3 + 1 = 2 marks, and 8000 gets 80 % 3 + 1 = 3.
    const int marks = (number / 100) % 3 + 1;
    // The row is centred on the tile with seven pixels between marks: two of them lie at x 20.5
    // and 27.5. Dividing by 2.0 matters, as whole-number division would push a pair off the
    // centre.
    for (int i = 0; i < marks; ++i)
        painter.drawEllipse(QPointF(GlyphSize / 2.0 + (i - (marks - 1) / 2.0) * 7.0, GlyphSize - 7.0), 2.2, 2.2);
}

QImage DrawGlyph(int number)
{
    QImage picture = NewPicture(GlyphSize, GlyphSize, Qt::black);
    QPainter painter(&picture);
    BeginSmooth(painter);
    // The tile has to be drawn before the symbol, which lies on top of it.
    GradientTile(painter, QRectF(1.5, 1.5, GlyphSize - 3, GlyphSize - 3), TileTop, TileBottom, TileBorder, 6.0);
    DrawSymbol(painter, number);
    return picture;
}

// The program's own mark (icon number 0, the caption glyph of forms that
// name none): the tile with a ring around a small square, as a screen with
// a round study on it.
QImage DrawProgramMark()
{
    QImage picture = NewPicture(GlyphSize, GlyphSize, Qt::black);
    QPainter painter(&picture);
    BeginSmooth(painter);
    GradientTile(painter, QRectF(1.5, 1.5, GlyphSize - 3, GlyphSize - 3), TileTop, TileBottom, TileBorder, 6.0);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(150, 225, 230), 4.0));
    painter.drawEllipse(QPointF(GlyphSize / 2.0, GlyphSize / 2.0), 14.0, 14.0);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(230, 240, 240));
    painter.drawRoundedRect(QRectF(GlyphSize / 2.0 - 6, GlyphSize / 2.0 - 6, 12, 12), 2, 2);
    return picture;
}

// A grey tile crossed out: an icon the program has no picture for.
QImage DrawMissingIcon()
{
    QImage picture = NewPicture(GlyphSize, GlyphSize, Qt::black);
    QPainter painter(&picture);
    BeginSmooth(painter);
    GradientTile(painter, QRectF(1.5, 1.5, GlyphSize - 3, GlyphSize - 3), QColor(110, 110, 110),
                 QColor(60, 60, 60), QColor(160, 160, 160), 6.0);
    painter.setPen(QPen(QColor(220, 220, 220), 4.0, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(14, 14), QPointF(34, 34));
    painter.drawLine(QPointF(34, 14), QPointF(14, 34));
    return picture;
}

// A monitor of 81 x 60 whose screen shows `screen`'s drawing.
template <class DrawScreen>
QImage DrawMonitorPicture(DrawScreen drawScreen)
{
    QImage picture = NewPicture(81, 60, QColor(28, 55, 55));
    QPainter painter(&picture);
    BeginSmooth(painter);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(70, 70, 74));
    // The neck and foot come first. The neck runs from 48 to 54 and so overlaps both the casing,
    // which ends at 48.5, and the foot, which begins at 53, leaving no gap between them.
    painter.drawRect(QRectF(36, 48, 9, 6));
    painter.drawRoundedRect(QRectF(26, 53, 29, 5), 2, 2);
    GradientTile(painter, QRectF(3.5, 2.5, 74, 46), QColor(90, 90, 96), QColor(50, 50, 54), QColor(20, 20, 20),
                 3.0);
    // The screen area lies 3.5 pixels inside the casing on every side. The callback gets it in
    // picture coordinates and nothing clips its drawing, so it has to keep within this rectangle
    // itself.
    const QRectF screen(7, 6, 67, 39);
    // GradientTile works on the same painter, so the pen is cleared again for the callbacks, which
    // fill their shapes without an outline.
    painter.setPen(Qt::NoPen);
    drawScreen(painter, screen);
    return picture;
}

QImage DrawViewerPicture()
{
    return DrawMonitorPicture([](QPainter& painter, const QRectF& screen) {
        painter.fillRect(screen, Qt::black);
        // Three pixels are taken off for the margins at both sides and the gap in the middle. On
        // the 67 x 39 screen each of the four tiles becomes 32 x 18.
        const qreal w = (screen.width() - 3) / 2.0;
        const qreal h = (screen.height() - 3) / 2.0;
        for (int row = 0; row < 2; ++row) {
            for (int column = 0; column < 2; ++column) {
                const QRectF tile(screen.x() + 1 + column * (w + 1), screen.y() + 1 + row * (h + 1), w, h);
                // The gradient ends in black at 0.45 of the tile's height, while the ellipse is
                // wider, 0.55. Beyond its radius the gradient keeps its last colour, so the left
                // and right ends merge into the black screen.
                QRadialGradient body(tile.center(), h * 0.45);
                body.setColorAt(0.0, QColor(210, 210, 210));
                body.setColorAt(0.7, QColor(120, 120, 120));
                body.setColorAt(1.0, QColor(0, 0, 0));
                painter.setBrush(body);
                painter.drawEllipse(tile.center(), h * 0.55, h * 0.45);
            }
        }
    });
}

QImage DrawRisPicture()
{
    return DrawMonitorPicture([](QPainter& painter, const QRectF& screen) {
        painter.fillRect(screen, QColor(235, 238, 240));
        painter.fillRect(QRectF(screen.x(), screen.y(), screen.width(), 6), QColor(77, 132, 193));
        painter.setBrush(QColor(150, 155, 160));
        for (int line = 0; line < 5; ++line) {
            // The remainder varies the line lengths without random numbers, so each run draws the
            // same picture: on a screen 67 wide they are 57, 44, 31, 47 and 34.
            const qreal length = screen.width() - 10 - (line * 13) % 29;
            // The first line starts four pixels below the blue bar, and the fifth ends 36.5 below
            // the screen's top, still within its height of 39.
            painter.drawRect(QRectF(screen.x() + 4, screen.y() + 10 + line * 6, length, 2.5));
        }
    });
}

} // namespace

std::vector<std::pair<int, QImage>> DrawGlyphs()
{
    std::vector<std::pair<int, QImage>> glyphs;
    for (int number : IconNumbers)
        glyphs.emplace_back(number + ResourceOffset, DrawGlyph(number));
    // Icon number 0 is not in IconNumbers because it has a drawing of its own; with the offset it
    // becomes resource 2.
    glyphs.emplace_back(0 + ResourceOffset, DrawProgramMark());
    glyphs.emplace_back(MissingIconResource, DrawMissingIcon());
    return glyphs;
}

std::vector<std::pair<std::string, QImage>> DrawNamedPictures()
{
    std::vector<std::pair<std::string, QImage>> pictures = {{"StartScreenRis", DrawRisPicture()},
                                                            {"StartScreenViewer", DrawViewerPicture()}};
    // The returned vector lives until its loop ends and is not used again, so names and images can
    // be moved out of it. The order of the result is the start screen, the navigator, the side
    // panel and then the cloud window.
    for (auto& picture : DrawNavigatorPictures())
        pictures.push_back(std::move(picture));
    for (auto& picture : DrawSidePanelPictures())
        pictures.push_back(std::move(picture));
    for (auto& picture : DrawCloudWindowPictures())
        pictures.push_back(std::move(picture));
    return pictures;
}
