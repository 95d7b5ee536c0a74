#pragma once
// A drawing surface: a QPainter on its target (an image, a printer page, a
// widget being painted) together with the drawing state that drawing calls
// keep per surface (selected palette, text colour and alignment, background
// mode, pen, brush, font, current position). Handles of type HDC point at one.

#include "GdiTypes.h"

#include <QBrush>
#include <QFont>
#include <QPen>
#include <QSize>

#include <memory>

class QImage;
class QPaintDevice;
class QPainter;
class QColor;

enum : int32_t {
    TRANSPARENT = 1,
    OPAQUE = 2,
};

enum : int32_t {
    AD_COUNTERCLOCKWISE = 1,
    AD_CLOCKWISE = 2,
};

struct GdiState {
    HPALETTE Palette = nullptr;              // selected palette (not owned)
    COLORREF TextColor = RGB(0, 0, 0);
    COLORREF BkColor = RGB(255, 255, 255);
    int32_t BkMode = OPAQUE;
    uint32_t TextAlign = 0;                  // TA_LEFT | TA_TOP
    int32_t ArcDirection = AD_COUNTERCLOCKWISE;
    POINT CurrentPosition;
    QPen Pen{QColor(0, 0, 0)};               // black, width 1
    QBrush Brush{QColor(255, 255, 255)};     // white
    QFont Font;
};

class DeviceContext {
public:
    // A painter of its own on the image (which must outlive the surface).
    explicit DeviceContext(QImage* image);
    // A painter of its own on any paint device (printer, pixmap, widget
    // inside its paint event).
    explicit DeviceContext(QPaintDevice* device);
    // The caller's active painter; the surface never ends it.
    explicit DeviceContext(QPainter* painter);
    ~DeviceContext();

    DeviceContext(const DeviceContext&) = delete;
    DeviceContext& operator=(const DeviceContext&) = delete;

    // False when there is no target or the painter could not begin.
    bool IsValid() const;
    QPainter& Painter();
    QPaintDevice* Device() const { return device_; }
    // The target image when the surface paints on one, else null.
    QImage* Image() const { return image_; }
    // Width and height of the target in pixels.
    QSize Size() const;

    // The colour a COLORREF stands for on this surface: palette-index colours
    // resolve through the selected palette (black when there is none or the
    // index lies beyond it).
    QColor ResolveColor(COLORREF color) const;

    GdiState State;

private:
    QPaintDevice* device_ = nullptr;
    QImage* image_ = nullptr;
    std::unique_ptr<QPainter> ownPainter_;
    QPainter* painter_ = nullptr;
};
