#pragma once
// The drawing surface on a display bitmap's pixels. Qt cannot paint on an
// indexed or bottom-up picture, so drawing goes to a 32-bit top-down copy
// that is written back when the surface is closed.

#include "DeviceContext.h"
#include "LeadBitmap.h"

#include <QImage>

#include <memory>

class BitmapDrawingContext {
public:
    // Copies the bitmap's pixels (exact colours, no paint adjustments) and
    // opens a surface on the copy; IsValid() is false when that fails.
    explicit BitmapDrawingContext(const BITMAPHANDLE& bitmap);
    ~BitmapDrawingContext();

    BitmapDrawingContext(const BitmapDrawingContext&) = delete;
    BitmapDrawingContext& operator=(const BitmapDrawingContext&) = delete;

    bool IsValid() const { return dc_ != nullptr && dc_->IsValid(); }
    HDC Handle() const { return dc_.get(); }

    // Ends drawing and writes the changed pixels back into the bitmap
    // (8-bit: the nearest palette entry of each changed pixel).
    void WriteBack(BITMAPHANDLE& bitmap);

private:
    QImage canvas_;
    QImage original_;
    GdiPalette palette_;
    std::unique_ptr<DeviceContext> dc_;
};
