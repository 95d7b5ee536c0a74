#pragma once
// Drawing helpers shared by the picture generator's pictures. Everything is
// drawn with QPainter on 32-bit images, without text (no font decides how a
// picture looks), so that every build draws the same pixels.

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPoint>

#include <string>
#include <utility>
#include <vector>

// A new 32-bit picture filled with the colour.
QImage NewPicture(int width, int height, const QColor& fill);

// A painter with antialiasing on.
void BeginSmooth(QPainter& painter);

// A rectangle with a vertical gradient from `top` to `bottom` and a one-pixel
// border.
void GradientTile(QPainter& painter, const QRectF& rect, const QColor& top, const QColor& bottom,
                  const QColor& border, qreal radius);

// The picture as a PNG stream.
std::vector<unsigned char> EncodePng(const QImage& picture);

// One mouse cursor: its screen cursor number, resource name, picture and hot
// spot.
struct CursorPicture {
    int Number = 0;
    std::string Name;
    QImage Picture;
    QPoint HotSpot;
};

// The program's pictures, drawn by GlyphPictures.cpp, SkinPictures.cpp and
// CursorPictures.cpp.
std::vector<std::pair<int, QImage>> DrawGlyphs();
std::vector<std::pair<std::string, QImage>> DrawNamedPictures();
std::vector<std::pair<std::string, QImage>> DrawSkinPictures();
std::vector<CursorPicture> DrawCursors();
// The navigation window's pictures (NavigatorPictures.cpp), part of the named ones.
std::vector<std::pair<std::string, QImage>> DrawNavigatorPictures();
// The layout buttons' and the side panel's pictures (SidePanelPictures.cpp), part of the named ones.
std::vector<std::pair<std::string, QImage>> DrawSidePanelPictures();
// The cloud upload window's pictures (CloudWindowPictures.cpp), part of the named ones.
std::vector<std::pair<std::string, QImage>> DrawCloudWindowPictures();
