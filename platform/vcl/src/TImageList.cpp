/*
 * Keeps pictures of one common size under an index. AddMasked converts, scales and masks each
 * picture before it is stored, so Image hands it back without further work.
 */
#include "TImageList.h"

#include <algorithm>

void TImageList::SetSize(int32_t width, int32_t height)
{
    m_width = std::max(1, width);
    m_height = std::max(1, height);
    m_images.clear();
}

int32_t TImageList::AddMasked(const QImage& picture, const QColor& maskColor)
{
    QImage image = picture.isNull() ? QImage(m_width, m_height, QImage::Format_ARGB32)
                                    : picture.convertToFormat(QImage::Format_ARGB32);
    if (picture.isNull())
        image.fill(Qt::transparent);
    if (image.width() != m_width || image.height() != m_height)
        image = image.scaled(m_width, m_height, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    // The alpha byte is left out, so a pixel matches by its red, green and blue alone. The scaling
    // above does not smooth, so it mixes no edge colours that would miss the key.
    const QRgb key = maskColor.rgb() & 0xFFFFFF;
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if ((line[x] & 0xFFFFFF) == key)
                line[x] = 0;
    }
    m_images.push_back(image);
    return Count() - 1;
}

QImage TImageList::Image(int32_t index) const
{
    if (index < 0 || index >= Count())
        return QImage();
    return m_images[static_cast<size_t>(index)];
}
