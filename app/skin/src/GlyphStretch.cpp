/*
 * Scales the whole source to the target's size, then paints the result at the target's top-left
 * corner. The two public functions differ only in the transformation mode; both go through Usable
 * first and Draw last.
 */
#include "GlyphStretch.h"

#include <QPainter>

namespace {

void Draw(QImage& destination, const QRect& target, const QImage& scaled)
{
    QPainter painter(&destination);
    // Replaces the destination's pixels instead of blending with them.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(target.topLeft(), scaled);
}

bool Usable(const QImage& destination, const QRect& target, const QImage& source)
{
    return !destination.isNull() && !source.isNull() && target.width() > 0 && target.height() > 0;
}

} // namespace

void StretchCopy(QImage& destination, const QRect& target, const QImage& source)
{
    if (!Usable(destination, target, source))
        return;
    // The aspect is ignored, so a caller that wants it kept passes a target of matching
    // proportions.
    const QImage scaled = source.convertToFormat(QImage::Format_RGB32)
                              .scaled(target.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
    Draw(destination, target, scaled);
}

void StretchHalftone(QImage& destination, const QRect& target, const QImage& source)
{
    if (!Usable(destination, target, source))
        return;
    const QImage scaled = source.convertToFormat(QImage::Format_RGB32)
                              .scaled(target.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    Draw(destination, target, scaled);
}
