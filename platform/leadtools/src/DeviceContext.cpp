// A drawing surface over a QPainter and the drawing state kept with it.

#include "DeviceContext.h"

#include <QColor>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>

// Paints through a painter of its own. If the image is null or painting cannot begin, painter_
// stays empty and IsValid() is false.
DeviceContext::DeviceContext(QImage* image) : device_(image), image_(image)
{
    if (image != nullptr && !image->isNull()) {
        ownPainter_ = std::make_unique<QPainter>();
        if (ownPainter_->begin(image)) {
            painter_ = ownPainter_.get();
        }
    }
}

DeviceContext::DeviceContext(QPaintDevice* device) : device_(device)
{
    // The device type makes the cast sound; for other devices, such as a pixmap, image_ stays
    // empty.
    if (device != nullptr && device->devType() == QInternal::Image) {
        image_ = static_cast<QImage*>(device);
    }
    if (device != nullptr) {
        ownPainter_ = std::make_unique<QPainter>();
        if (ownPainter_->begin(device)) {
            painter_ = ownPainter_.get();
        }
    }
}

// Borrows the caller's painter, which must outlive this object. ownPainter_ stays empty, so the
// destructor does not end it.
DeviceContext::DeviceContext(QPainter* painter) : painter_(painter)
{
    if (painter != nullptr && painter->isActive()) {
        device_ = painter->device();
        if (device_ != nullptr && device_->devType() == QInternal::Image) {
            image_ = static_cast<QImage*>(device_);
        }
    } else {
        // An inactive painter is dropped, so it does not become usable here if it is started
        // later.
        painter_ = nullptr;
    }
}

DeviceContext::~DeviceContext()
{
    if (ownPainter_ && ownPainter_->isActive()) {
        ownPainter_->end();
    }
}

bool DeviceContext::IsValid() const { return painter_ != nullptr && painter_->isActive(); }

// Call it only while IsValid() is true, since the pointer may be null.
QPainter& DeviceContext::Painter() { return *painter_; }

QSize DeviceContext::Size() const
{
    if (device_ == nullptr) {
        return QSize();
    }
    return QSize(device_->width(), device_->height());
}

QColor DeviceContext::ResolveColor(COLORREF color) const
{
    if (IsPaletteIndexColor(color)) {
        // The low 16 bits are the index. Without a palette, or past its end, the colour is black.
        const uint32_t index = color & 0xFFFFu;
        if (State.Palette == nullptr || index >= State.Palette->Entries.size()) {
            return QColor(0, 0, 0);
        }
        const RGBQUAD& e = State.Palette->Entries[index];
        return QColor(e.rgbRed, e.rgbGreen, e.rgbBlue);
    }
    return QColor(GetRValue(color), GetGValue(color), GetBValue(color));
}
