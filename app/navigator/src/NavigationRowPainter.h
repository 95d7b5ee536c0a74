#pragma once
// Drawing on a row or drag picture the way the window layer draws: fonts of
// a point size made through CreateFont at the picture's resolution, text
// placed by its top (or its top right) edge with a transparent background,
// rectangles that leave out their right and bottom edge, and glyphs
// alpha-blended with the layer's own formula. A blend needs the picture
// without an open painter, so the painter is ended and begun again around it.

#include "TQVString.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>

#include <cstdint>
#include <optional>

class NavigationRowPainter
{
public:
    explicit NavigationRowPainter(QImage& image);
    ~NavigationRowPainter();
    NavigationRowPainter(const NavigationRowPainter&) = delete;
    NavigationRowPainter& operator=(const NavigationRowPainter&) = delete;

    QImage& Image() { return m_image; }

    // A font of `points` points in GlobalFontName at the picture's vertical
    // resolution with the weight (100 thin, 0 normal, 700 bold) and
    // FontQuality; `pixels` receives its character height.
    QFont MakeFont(int32_t points, int32_t weight, int32_t* pixels = nullptr) const;
    void SetFont(const QFont& font);
    void SetTextColor(const QColor& color) { m_textColor = color; }

    // With `end`, a text that would reach x = end is cut short there with
    // an ellipsis.
    void TextOut(int32_t x, int32_t y, const TQVString& text, std::optional<int32_t> end = std::nullopt);
    // The text's width in the selected font.
    int32_t TextWidth(const TQVString& text);
    // The text ends at x.
    void TextOutRight(int32_t x, int32_t y, const TQVString& text);
    // Outline of (left, top)-(right, bottom), right and bottom left out.
    void Frame(int32_t left, int32_t top, int32_t right, int32_t bottom, const QColor& color);
    void Fill(int32_t left, int32_t top, int32_t right, int32_t bottom, const QColor& color);
    void DrawImage(int32_t x, int32_t y, const QImage& image);
    // The glyph with the skin's alpha (a copy goes through
    // SetSkinBitmapAlpha), blended 1:1 at (x, y) with constant alpha 50.
    void BlendGlyph(int32_t x, int32_t y, const QImage& glyph);

private:
    QPainter& painter();

    QImage& m_image;
    std::optional<QPainter> m_painter;
    QFont m_font;
    QColor m_textColor{Qt::white};
};

// The constant alpha of glyph blends on study rows.
inline constexpr uint8_t RowGlyphAlpha = 50;
