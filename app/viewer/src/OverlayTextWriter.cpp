/*
 * Writes overlay texts with black shadow copies from glyphs shaped once. Prepare turns a text into
 * glyphs and a place, reading font and alignment from the surface at that moment. MakeShadows then
 * draws the black copies of a whole list into one picture, and WriteShadow and Write put that
 * picture and the glyphs on the surface. Shapes and pictures live in the store passed in, if there
 * is one, so later paints with the same keys skip both the shaping and the shadow drawing.
 */
#include "OverlayTextWriter.h"

#include "GdiText.h"
#include "ShadowOffsets.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>

namespace {

// The shaped glyphs with the baseline of the text at the point, as the
// painter's own text drawing puts them.
void drawGlyphs(QPainter& painter, const OverlayTextWriter::Prepared& text, QPoint baseline)
{
    // Glyph positions already contain the layout's own baseline, so it is taken off again: with a
    // first position at y = 12 and a wanted baseline of 100, the run is drawn at 88 and its glyphs
    // land on 100.
    for (const QGlyphRun& run : text.Glyphs) {
        const QList<QPointF> positions = run.positions();
        const qreal lineBaseline = positions.isEmpty() ? 0.0 : positions.first().y();
        painter.drawGlyphRun(QPointF(baseline.x(), baseline.y() - lineBaseline), run);
    }
}

} // namespace

namespace {

// Shaped texts a window keeps at most; the store starts afresh beyond it.
constexpr size_t MaxShapedTexts = 512;
constexpr size_t MaxCopyPictures = 64;
// Each picture holds a whole set of an image's texts, which differs from
// image to image (its number, its position): paging through a series adds
// one of about 300 KB for every image, so pictures are also bounded by their
// bytes together.
constexpr qsizetype MaxCopyPictureBytes = 2 * 1024 * 1024;

qsizetype pictureBytes(const OverlayTextShapes& shapes)
{
    qsizetype bytes = 0;
    for (const auto& [key, copies] : shapes.Pictures)
        bytes += copies.Picture.sizeInBytes();
    return bytes;
}

} // namespace

OverlayTextWriter::OverlayTextWriter(HDC dc, OverlayTextShapes* shapes) : m_dc(dc), m_shapes(shapes)
{
    // Paired with the restore in the destructor, so any other save on this painter during the
    // writer's life must be restored before the writer goes.
    m_dc->Painter().save();
}

OverlayTextWriter::~OverlayTextWriter()
{
    m_dc->Painter().restore();
}

OverlayTextWriter::Prepared OverlayTextWriter::Prepare(const TQVString& text, int32_t x, int32_t y)
{
    Prepared prepared;
    prepared.Text = QString::fromStdString(text);
    prepared.Font = m_dc->State.Font;
    if (!m_metrics || !(m_metricsFont == prepared.Font)) {
        m_metricsFont = prepared.Font;
        m_metrics.emplace(m_dc->Device() != nullptr ? QFontMetrics(prepared.Font, m_dc->Device())
                                                    : QFontMetrics(prepared.Font));
        m_metricsFontKey = prepared.Font.key().toStdString();
    }
    const QFontMetrics& metrics = *m_metrics;
    // Shapes depend on the surface's resolution as well as on the font.
    const int32_t dpi = m_dc->Device() != nullptr ? m_dc->Device()->logicalDpiY() : 0;
    // The separators keep the three parts apart. Position, alignment and colour are left out, so a
    // text that only moves or changes colour finds its shape again.
    prepared.Key = std::to_string(dpi) + '\x1f' + m_metricsFontKey + '\x1f' + text;
    OverlayTextShapes::Shape* known = nullptr;
    if (m_shapes != nullptr) {
        const auto found = m_shapes->Shapes.find(prepared.Key);
        if (found != m_shapes->Shapes.end())
            known = &found->second;
    }
    if (known == nullptr) {
        QTextLayout layout(prepared.Text, prepared.Font, m_dc->Device());
        layout.beginLayout();
        QTextLine line = layout.createLine();
        layout.endLayout();
        OverlayTextShapes::Shape shape;
        shape.Glyphs = layout.glyphRuns();
        shape.Width = line.isValid() ? qRound(line.horizontalAdvance()) : 0;
        if (m_shapes != nullptr) {
            // Emptying the store leaves texts prepared earlier intact, because each Prepared holds
            // its own glyph list and not a pointer into the store.
            if (m_shapes->Shapes.size() >= MaxShapedTexts)
                m_shapes->Shapes.clear();
            known = &m_shapes->Shapes.emplace(prepared.Key, std::move(shape)).first->second;
        } else {
            prepared.Glyphs = std::move(shape.Glyphs);
            prepared.Width = shape.Width;
        }
    }
    if (known != nullptr) {
        prepared.Glyphs = known->Glyphs;
        prepared.Width = known->Width;
    }
    const int32_t width = prepared.Width;
    const uint32_t align = m_dc->State.TextAlign;
    prepared.Left = x;
    // In the Windows values TA_CENTER contains the TA_RIGHT bit and TA_BASELINE the TA_BOTTOM bit,
    // so the wider value has to be tested first in both chains. With x = 100 and a width of 41,
    // centred text starts at 80 and right-aligned text at 59.
    if ((align & TA_CENTER) == TA_CENTER)
        prepared.Left = x - width / 2;
    else if ((align & TA_RIGHT) == TA_RIGHT)
        prepared.Left = x - width;
    int32_t top = y;
    if ((align & TA_BASELINE) == TA_BASELINE)
        top = y - metrics.ascent();
    else if ((align & TA_BOTTOM) == TA_BOTTOM)
        top = y - metrics.height();
    prepared.Baseline = top + metrics.ascent();
    prepared.Height = metrics.height();
    prepared.Ascent = metrics.ascent();
    return prepared;
}

void OverlayTextWriter::MakeShadows(std::vector<Prepared>& texts, int32_t copies)
{
    // The number of copies and the text keys in list order make the key; Parts is matched to the
    // texts by index, so the same texts in another order need another picture.
    std::string key = std::to_string(copies);
    for (const Prepared& text : texts)
        key += '\x1e' + text.Key;
    // One row of the shared picture per text, with room around the text's
    // box for glyphs that reach beyond it (italics) and for the offsets.
    auto padOf = [](const Prepared& text) { return text.Height / 4 + 4; };
    OverlayTextShapes::Copies made;
    const OverlayTextShapes::Copies* copiesPicture = nullptr;
    if (m_shapes != nullptr) {
        const auto found = m_shapes->Pictures.find(key);
        if (found != m_shapes->Pictures.end())
            copiesPicture = &found->second;
    }
    if (copiesPicture == nullptr) {
        int32_t width = 0;
        int32_t height = 0;
        for (const Prepared& text : texts) {
            const int32_t pad = padOf(text);
            width = std::max(width, text.Width + 2 * pad);
            height += text.Height + 2 * pad;
        }
        // Only an empty list ends here, since the padding alone gives each text a size; no Shadow
        // is set.
        if (width == 0 || height == 0)
            return;
        made.Picture = QImage(width, height, QImage::Format_ARGB32_Premultiplied);
        made.Picture.fill(Qt::transparent);
        QPainter painter(&made.Picture);
        painter.setPen(QColor(0, 0, 0));
        int32_t row = 0;
        for (const Prepared& text : texts) {
            const int32_t pad = padOf(text);
            for (int32_t n = 0; n < copies; ++n) {
                int32_t dx = 0;
                int32_t dy = 0;
                GetShadowOffset(n, dx, dy);
                drawGlyphs(painter, text, QPoint(pad + dx, row + pad + text.Ascent + dy));
            }
            made.Parts.push_back(QRect(0, row, text.Width + 2 * pad, text.Height + 2 * pad));
            row += text.Height + 2 * pad;
        }
        painter.end();
        if (m_shapes != nullptr) {
            // Either limit empties the whole store before the new picture goes in. With pictures
            // of 300 KB six fit, and the seventh (2100 KB against 2048) starts afresh; a single
            // picture above the limit is still kept, alone.
            if (m_shapes->Pictures.size() >= MaxCopyPictures ||
                pictureBytes(*m_shapes) + made.Picture.sizeInBytes() > MaxCopyPictureBytes)
                m_shapes->Pictures.clear();
            copiesPicture = &m_shapes->Pictures.emplace(key, std::move(made)).first->second;
        } else {
            copiesPicture = &made;
        }
    }
    for (size_t i = 0; i < texts.size() && i < copiesPicture->Parts.size(); ++i) {
        Prepared& text = texts[i];
        const int32_t pad = padOf(text);
        text.Shadow = copiesPicture->Picture;
        text.ShadowPart = copiesPicture->Parts[i];
        // Undoes the padding used in the picture. With height 16, ascent 13 and baseline 113 the
        // pad is 8 and the origin's y is 92; the unshifted baseline lies 8 + 13 = 21 rows into the
        // part, which gives 113 again.
        text.ShadowOrigin = QPoint(text.Left - pad, text.Baseline - text.Ascent - pad);
    }
}

void OverlayTextWriter::WriteShadow(const Prepared& text)
{
    if (text.Shadow.isNull())
        return;
    m_dc->Painter().drawImage(text.ShadowOrigin, text.Shadow, text.ShadowPart);
}

void OverlayTextWriter::Write(const Prepared& text, COLORREF colour)
{
    if (text.Text.isEmpty())
        return;
    QPainter& painter = m_dc->Painter();
    // Font and pen are set only when they change, which holds as long as nothing else sets them on
    // this painter while the writer lives.
    if (!m_fontSet || !(m_font == text.Font)) {
        painter.setFont(text.Font);
        m_font = text.Font;
        m_fontSet = true;
    }
    if (!m_colourSet || m_colour != colour) {
        painter.setPen(m_dc->ResolveColor(colour));
        m_colour = colour;
        m_colourSet = true;
    }
    drawGlyphs(painter, text, QPoint(text.Left, text.Baseline));
}
