#include "GdiText.h"

#include <QFont>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QList>
#include <QPainter>
#include <QPen>
#include <QString>
#include <QTextLayout>

#include <algorithm>
#include <functional>
#include <optional>
#include <unordered_map>

namespace {

// A text shaped in a font at a resolution: its glyphs with their places on
// the line, its advance and the font's ascent and height. The overlays of a
// tile write the same few texts on every paint, so shaping each once (and
// drawing its glyphs again) takes the text engine out of the repaint.
struct ShapedText {
    QList<QGlyphRun> Glyphs;
    int32_t Width = 0;
    int32_t Ascent = 0;
    int32_t Height = 0;
};

// A text in a font at a resolution. Fonts compare and hash by their
// attributes (cheap), not by their key string (which is built anew on every
// call and costs more than drawing the glyphs).
struct ShapeKey {
    QFont Font;
    int32_t Dpi = 0;
    std::string Text;
    bool operator==(const ShapeKey& other) const
    {
        return Dpi == other.Dpi && Text == other.Text && Font == other.Font;
    }
};

struct ShapeKeyHash {
    size_t operator()(const ShapeKey& key) const noexcept
    {
        return qHash(key.Font, std::hash<std::string>()(key.Text) ^ size_t(key.Dpi));
    }
};

// Texts kept at most per thread; the store starts afresh beyond it.
constexpr size_t MaxShapedTexts = 1024;

// Texts with control characters (line breaks, tabs) and fonts with lines
// (underline, strike-out, overline, which the painter draws apart from the
// glyphs) go the painter's own way, which treats them as it always has.
bool plainLine(const QFont& font, const std::string& text)
{
    return !font.underline() && !font.strikeOut() && !font.overline() &&
           std::none_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

const ShapedText& shaped(HDC dc, const std::string& text)
{
    static thread_local std::unordered_map<ShapeKey, ShapedText, ShapeKeyHash> known;
    QPaintDevice* device = dc->Device();
    const int32_t dpi = device != nullptr ? device->logicalDpiY() : 0;
    // A text is mostly written several times in a row (its shadow copies,
    // then itself): the last one found is compared before the store is
    // searched, whose hash of the font costs more than the comparison.
    static thread_local std::optional<ShapeKey> lastKey;
    static thread_local const ShapedText* lastShape = nullptr;
    if (lastShape != nullptr && lastKey->Dpi == dpi && lastKey->Text == text && lastKey->Font == dc->State.Font)
        return *lastShape;
    ShapeKey key{dc->State.Font, dpi, text};
    const auto found = known.find(key);
    if (found != known.end()) {
        lastKey = std::move(key);
        lastShape = &found->second;
        return found->second;
    }
    if (known.size() >= MaxShapedTexts) {
        known.clear();
        lastShape = nullptr;
    }
    ShapedText shape;
    const QString s = QString::fromStdString(text);
    QTextLayout layout(s, dc->State.Font, device);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    shape.Glyphs = layout.glyphRuns();
    const QFontMetrics metrics = device != nullptr ? QFontMetrics(dc->State.Font, device) : QFontMetrics(dc->State.Font);
    // The advance as the painter's text drawing measures it.
    shape.Width = metrics.horizontalAdvance(s);
    shape.Ascent = metrics.ascent();
    shape.Height = metrics.height();
    lastKey = key;
    lastShape = &known.emplace(std::move(key), std::move(shape)).first->second;
    return *lastShape;
}

// A line's advance, ascent and height in the surface's font, unshaped.
ShapedText measuredLine(HDC dc, const QString& s)
{
    const QFontMetrics metrics = dc->Device() != nullptr ? QFontMetrics(dc->State.Font, dc->Device())
                                                         : QFontMetrics(dc->State.Font);
    ShapedText measured;
    measured.Width = metrics.horizontalAdvance(s);
    measured.Ascent = metrics.ascent();
    measured.Height = metrics.height();
    return measured;
}

// Where a shaped text's box lies for its reference point and alignment.
QRect alignedBox(uint32_t align, int32_t x, int32_t y, const ShapedText& shape)
{
    int32_t left = x;
    if ((align & TA_CENTER) == TA_CENTER)
        left = x - shape.Width / 2;
    else if ((align & TA_RIGHT) == TA_RIGHT)
        left = x - shape.Width;
    int32_t top = y;
    if ((align & TA_BASELINE) == TA_BASELINE)
        top = y - shape.Ascent;
    else if ((align & TA_BOTTOM) == TA_BOTTOM)
        top = y - shape.Height;
    return QRect(left, top, shape.Width, shape.Height);
}

} // namespace

QRect TextBox(HDC dc, int32_t x, int32_t y, const std::string& text)
{
    if (dc == nullptr || !dc->IsValid() || text.empty())
        return QRect();
    return alignedBox(dc->State.TextAlign, x, y, measuredLine(dc, QString::fromStdString(text)));
}

bool TextOut(HDC dc, int32_t x, int32_t y, const std::string& text)
{
    if (dc == nullptr || !dc->IsValid())
        return false;
    // An empty text has no glyphs and no width, so not even an opaque
    // background shows: nothing to draw (an image without orientation
    // letters writes four of them with their shadow copies on every paint).
    if (text.empty())
        return true;
    const bool cached = plainLine(dc->State.Font, text);
    ShapedText uncached;
    QString s;
    if (!cached) {
        s = QString::fromStdString(text);
        uncached = measuredLine(dc, s);
    }
    const ShapedText& shape = cached ? shaped(dc, text) : uncached;
    const int32_t width = shape.Width;
    const QRect box = alignedBox(dc->State.TextAlign, x, y, shape);
    const int32_t left = box.left();
    const int32_t top = box.top();

    QPainter& painter = dc->Painter();
    if (dc->State.BkMode == OPAQUE)
        painter.fillRect(left, top, width, shape.Height, dc->ResolveColor(dc->State.BkColor));
    // The text's pen is made again only when its colour changes: a pen made
    // for every line (its memory taken and freed) cost as much as setting it.
    static thread_local QPen textPen(Qt::black);
    QColor colour = dc->ResolveColor(dc->State.TextColor);
    if (!colour.isValid())
        colour = Qt::black;
    if (textPen.color() != colour)
        textPen = QPen(colour);
    // Only the pen (and for shaped text the font) change, and only they are
    // put back: a whole save and restore of the painter's state cost more
    // than the text on the overlays' many short lines.
    const QPen previousPen = painter.pen();
    painter.setPen(textPen);
    const QPoint baseline(left, top + shape.Ascent);
    if (cached) {
        // The glyphs with the line's baseline at the point, as the
        // painter's text drawing puts them.
        for (const QGlyphRun& run : shape.Glyphs) {
            const QList<QPointF> positions = run.positions();
            const qreal lineBaseline = positions.isEmpty() ? 0.0 : positions.first().y();
            painter.drawGlyphRun(QPointF(baseline.x(), baseline.y() - lineBaseline), run);
        }
    } else {
        const QFont previousFont = painter.font();
        painter.setFont(dc->State.Font);
        painter.drawText(baseline, s);
        painter.setFont(previousFont);
    }
    painter.setPen(previousPen);
    return true;
}
