#include "SkinCalls.h"

#include "NotYetBuilt.h"

QImage* SkinBackgroundPicture()
{
    NOT_YET_BUILT();
    return nullptr;
}

TVistaOptik* SkinToolForm(QWidget*, const std::vector<TElTree*>&, const std::vector<TPanel*>&)
{
    NOT_YET_BUILT();
    return nullptr;
}

void SetSkinBitmapAlpha(QImage& bitmap)
{
    if (bitmap.isNull())
        return;
    // Not premultiplied: the colour bytes stay as they are, the blend reads
    // them raw with the alpha byte 1.
    if (bitmap.format() != QImage::Format_ARGB32)
        bitmap = bitmap.convertToFormat(QImage::Format_ARGB32);
    if (bitmap.isNull())
        return;
    for (int y = 0; y < bitmap.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(bitmap.scanLine(y));
        for (int x = 0; x < bitmap.width(); ++x)
            line[x] = (line[x] & 0x00FFFFFFu) | 0x01000000u;
    }
}
