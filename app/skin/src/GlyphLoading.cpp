/*
 * Turns an icon number into a 32-bit bitmap. LoadGlyph asks the LoadResource callback, then the
 * substitute resource, and ends at MakePlaceholder when neither gives a picture. FitBitmap scales
 * a loaded picture in up to two steps: StretchCopy up by a whole factor, then StretchHalftone down
 * to the final size. The default glyph callback looks up NavigationNoThumbGlyphCall at each call,
 * so that global may be set after the importer is made.
 */
#include "QVIconImporter.h"

#include "GlyphResources.h"
#include "GlyphStretch.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

std::unique_ptr<QVIconImporter> IconImporter;
std::function<QImage()> NavigationNoThumbGlyphCall;

namespace {

QImage NewBitmap(int32_t width, int32_t height)
{
    QImage bitmap(width, height, QImage::Format_RGB32);
    bitmap.fill(Qt::black);
    return bitmap;
}

// Division rounded up, for positive operands. The sum is formed in 64 bits so that a large
// numerator cannot overflow: 100 over 32 is 131 / 32 = 4.
int32_t CeilDiv(int32_t numerator, int32_t denominator)
{
    return static_cast<int32_t>((int64_t{numerator} + denominator - 1) / denominator);
}

} // namespace

QVIconImporter::QVIconImporter()
    : LoadResource([](int32_t resourceId) { return LoadBitmapResource(resourceId); }),
      NoThumbGlyph([] { return NavigationNoThumbGlyphCall ? NavigationNoThumbGlyphCall() : QImage(); })
{
}

QVIconImporter::~QVIconImporter() = default;

std::unique_ptr<QImage> QVIconImporter::LoadGlyph(int32_t id, int32_t height, int32_t width, bool fit)
{
    height = std::max(height, 1);
    width = std::max(width, 1);

    // Unsigned addition cut to 16 bits: an id out of range wraps instead of overflowing, so -1 and
    // 65535 both give resource 1.
    const int32_t resourceId = static_cast<uint16_t>(static_cast<uint32_t>(id) + ResourceOffset);
    QImage picture = LoadResource ? LoadResource(resourceId) : QImage();
    if (picture.isNull() && id != 0 && LoadResource)
        picture = LoadResource(MissingIconResource);

    if (!picture.isNull()) {
        auto bitmap = std::make_unique<QImage>(picture.convertToFormat(QImage::Format_RGB32));
        // Without fit the picture keeps its own size; only the placeholder then has the size asked
        // for.
        if (fit)
            FitBitmap(*bitmap, width, height);
        return bitmap;
    }
    return std::make_unique<QImage>(MakePlaceholder(width, height));
}

QImage QVIconImporter::MakePlaceholder(int32_t width, int32_t height)
{
    width = std::max(width, 1);
    height = std::max(height, 1);
    QImage bitmap = NewBitmap(width, height);
    const QImage glyph = NoThumbGlyph ? NoThumbGlyph() : QImage();
    if (!glyph.isNull())
        StretchHalftone(bitmap, QRect(0, 0, width, height), glyph);
    // Pure blue corners mark a picture that is missing.
    const QRgb blue = qRgb(0, 0, 255);
    // The clamping above makes these positions valid; in a 1 x 1 bitmap they are the same pixel.
    bitmap.setPixel(0, 0, blue);
    bitmap.setPixel(0, height - 1, blue);
    bitmap.setPixel(width - 1, 0, blue);
    bitmap.setPixel(width - 1, height - 1, blue);
    return bitmap;
}

void QVIconImporter::FitBitmap(QImage& bitmap, int32_t width, int32_t height)
{
    width = std::max(width, 1);
    height = std::max(height, 1);
    const int32_t bw = bitmap.isNull() ? 0 : bitmap.width();
    const int32_t bh = bitmap.isNull() ? 0 : bitmap.height();
    if (bw == width && bh == height)
        return;
    if (bw == 0 || bh == 0) {
        bitmap = NewBitmap(width, height);
        return;
    }

    // Placement of the picture inside the target, in single precision as the
    // bars were always computed.
    int32_t x = 0;
    int32_t y = 0;
    if (bw != bh) {
        const float sx = static_cast<float>(width) / static_cast<float>(bw);
        const float sy = static_cast<float>(height) / static_cast<float>(bh);
        if (sx > sy)
            x = static_cast<int32_t>(std::fabs(static_cast<float>(width) - sy * static_cast<float>(bw)) * 0.5f);
        else
            y = static_cast<int32_t>(std::fabs(static_cast<float>(height) - sx * static_cast<float>(bh)) * 0.5f);
    }
    // 32 x 16 into 64 x 64: sx = 2 and sy = 4, so y = (64 - 32) / 2 = 16 and the target is 64 x 32
    // at (0, 16).
    const QRect target(x, y, width - 2 * x, height - 2 * y);

    const QImage source = bitmap.convertToFormat(QImage::Format_RGB32);
    QImage fitted = NewBitmap(width, height);
    if (bw < width || bh < height) {
        // Enlarging: repeat pixels by a whole factor first, so that the smooth
        // stretch only ever reduces.
        const int32_t k = std::max(CeilDiv(width, bw), CeilDiv(height, bh));
        // The larger factor keeps both sides at least as long as the target's: that 32 x 16
        // picture gets k = 4, becomes 128 x 64 and is reduced to 64 x 32.
        QImage enlarged = NewBitmap(k * bw, k * bh);
        StretchCopy(enlarged, enlarged.rect(), source);
        StretchHalftone(fitted, target, enlarged);
    } else {
        StretchHalftone(fitted, target, source);
    }
    bitmap = std::move(fitted);
}
