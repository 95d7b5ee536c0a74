#pragma once
// What the overlay font rule is given in place of the surface of a window's
// first tile. The rule looks at nothing but the surface's size (a 216 x 216
// surface takes the thumbnail font), and the tile's own picture may be under
// a paint at that moment, where a second painter cannot begin. So a small
// picture of the same size stands in for a 216 x 216 tile, and no surface at
// all for a tile of any other size.

#include "DeviceContext.h"
#include "TImage.h"

#include <QImage>

#include <memory>

class FirstTileSurface
{
public:
    explicit FirstTileSurface(const TImage* tile)
    {
        if (tile == nullptr)
            return;
        const QSize size = tile->Picture().isNull() ? tile->size() : tile->Picture().size();
        if (size != QSize(216, 216))
            return;
        m_picture = QImage(size, QImage::Format_RGB32);
        m_dc = std::make_unique<DeviceContext>(&m_picture);
    }

    FirstTileSurface(const FirstTileSurface&) = delete;
    FirstTileSurface& operator=(const FirstTileSurface&) = delete;

    HDC Dc() const { return m_dc.get(); }

private:
    QImage m_picture;
    std::unique_ptr<DeviceContext> m_dc;
};
