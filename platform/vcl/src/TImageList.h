#pragma once
// The class library's image list: pictures of one size under an index, each
// with its transparent colour masked out (its pixels made fully transparent).

#include <QColor>
#include <QImage>

#include <cstdint>
#include <vector>

class TImageList
{
public:
    int32_t Width() const { return m_width; }
    int32_t Height() const { return m_height; }
    // A new size empties the list, as on the original platform.
    void SetSize(int32_t width, int32_t height);
    int32_t Count() const { return static_cast<int32_t>(m_images.size()); }
    // Appends the picture scaled to the list's size (when it differs), the
    // mask colour made transparent; returns its index.
    int32_t AddMasked(const QImage& picture, const QColor& maskColor);
    // The picture (ARGB32), a null image for an index out of range.
    QImage Image(int32_t index) const;
    void Clear() { m_images.clear(); }

private:
    int32_t m_width = 16;
    int32_t m_height = 16;
    std::vector<QImage> m_images;
};
