/*
 * Draws text, rectangles and pictures on a borrowed image through one QPainter, which opens at the
 * first call that needs it and stays open for the next ones. Font and text colour are kept outside
 * that painter, so they survive a glyph blend, which closes it. The image must outlive the object.
 */
#include "NavigationRowPainter.h"

#include "GdiBlend.h"
#include "GdiDrawing.h"
#include "OneLineText.h"
#include "SettingsGlobals.h"
#include "SkinCalls.h"

#include <algorithm>

NavigationRowPainter::NavigationRowPainter(QImage& image) : m_image(image) {}

NavigationRowPainter::~NavigationRowPainter() = default;

QPainter& NavigationRowPainter::painter()
{
    // A new painter starts with its own default font, so the stored one is set again each time it
    // opens.
    if (!m_painter) {
        m_painter.emplace(&m_image);
        m_painter->setFont(m_font);
    }
    return *m_painter;
}

QFont NavigationRowPainter::MakeFont(int32_t points, int32_t weight, int32_t* pixels) const
{
    // One point is 1/72 inch: 9 points at 96 dpi give 9 * 96 / 72 = 12 pixels. CreateFont takes
    // the negative value as character height rather than cell height.
    const int32_t height = MulDiv(points, m_image.logicalDpiY(), 72);
    if (pixels != nullptr)
        *pixels = height;
    const auto font = CreateFont(-height, 0, 0, 0, weight, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                 CLIP_DEFAULT_PRECIS, static_cast<uint32_t>(FontQuality), DEFAULT_PITCH | FF_DONTCARE,
                                 GlobalFontName);
    return font->Font;
}

void NavigationRowPainter::SetFont(const QFont& font)
{
    m_font = font;
    if (m_painter)
        m_painter->setFont(font);
}

void NavigationRowPainter::TextOut(int32_t x, int32_t y, const TQVString& text, std::optional<int32_t> end)
{
    QPainter& p = painter();
    QString shown = OneLineText(QString::fromStdString(text));
    // An end left of x gives width 0 instead of a negative one.
    if (end)
        shown = p.fontMetrics().elidedText(shown, Qt::ElideRight, std::max(0, *end - x));
    p.setPen(m_textColor);
    // drawText wants the baseline, so the ascent turns the top edge y into it.
    p.drawText(x, y + p.fontMetrics().ascent(), shown);
}

int32_t NavigationRowPainter::TextWidth(const TQVString& text)
{
    return painter().fontMetrics().horizontalAdvance(OneLineText(QString::fromStdString(text)));
}

void NavigationRowPainter::TextOutRight(int32_t x, int32_t y, const TQVString& text)
{
    QPainter& p = painter();
    const QString qt = OneLineText(QString::fromStdString(text));
    p.setPen(m_textColor);
    p.drawText(x - p.fontMetrics().horizontalAdvance(qt), y + p.fontMetrics().ascent(), qt);
}

void NavigationRowPainter::Frame(int32_t left, int32_t top, int32_t right, int32_t bottom, const QColor& color)
{
    if (right - left < 1 || bottom - top < 1)
        return;
    QPainter& p = painter();
    p.setPen(QPen(color, 1));
    p.setBrush(Qt::NoBrush);
    // A one-pixel pen covers one pixel more than the given width: left 0 and right 10 give width
    // 9, which paints columns 0 to 9.
    p.drawRect(left, top, right - left - 1, bottom - top - 1);
}

void NavigationRowPainter::Fill(int32_t left, int32_t top, int32_t right, int32_t bottom, const QColor& color)
{
    if (right > left && bottom > top)
        painter().fillRect(left, top, right - left, bottom - top, color);
}

void NavigationRowPainter::DrawImage(int32_t x, int32_t y, const QImage& image)
{
    if (!image.isNull())
        painter().drawImage(x, y, image);
}

void NavigationRowPainter::BlendGlyph(int32_t x, int32_t y, const QImage& glyph)
{
    if (glyph.isNull())
        return;
    // The alpha step changes this copy, so the caller's glyph stays as it was.
    QImage source = glyph;
    SetSkinBitmapAlpha(source);
    m_painter.reset();
    AlphaBlendAt(m_image, x, y, source, RowGlyphAlpha);
}
