// The 3D cursor mark, the pan correction for a zoom about a point, the
// magnifier's rectangles, the clipping of an image's destination rectangle to
// its tile, the release of the magnifier picture and the focus-sink key
// handler of the viewer window.

#include "TFORM_MAIN.h"

#include "DeviceContext.h"
#include "MagnifierState.h"
#include "SettingsGlobals.h"
#include "ShadowOffsets.h"
#include "ShadowText.h"
#include "TImage.h"
#include "ViewerTruncation.h"

#include <QPainter>
#include <QPen>

#include <algorithm>
#include <functional>

namespace {

// A zoom factor from a sum in percent; 0 counts as 100 %.
double factorOf(double percentSum)
{
    return percentSum == 0.0 ? 1.0 : percentSum * 0.01;
}

// The pan correction along one axis (tile extent `extent`).
int32_t rescalePan(int32_t point, int32_t pan, int32_t bitmapExtent, double baseZoom, double oldZoomOffset,
                   double newZoomOffset, int32_t extent)
{
    const double zNew = factorOf(baseZoom + newZoomOffset);
    const double zOld = factorOf(baseZoom + oldZoomOffset);
    const double qOld = (pan + (bitmapExtent * zOld - extent) * 0.5 + point) / zOld;
    const double qNew = (pan + (bitmapExtent * zNew - extent) * 0.5 + point) / zNew;
    return TruncateToInt(zNew * (qOld - qNew));
}

// A stroke with its halo: black copies at the shadow offsets, then the
// stroke in its colour; antialiased with round joins in the annotation pen
// width. Whole coordinates are pixel centres.
void strokeWithHalo(HDC dc, COLORREF colour, bool printing,
                    const std::function<void(QPainter&, int32_t dx, int32_t dy)>& stroke)
{
    if (dc == nullptr || !dc->IsValid())
        return;
    QPainter& painter = dc->Painter();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.translate(0.5, 0.5);
    painter.setBrush(Qt::NoBrush);
    const auto penOf = [](const QColor& c) {
        QPen pen(c);
        pen.setWidth(std::max(1, TFORM_MAIN::ActivePenWidth));
        pen.setJoinStyle(Qt::RoundJoin);
        return pen;
    };
    painter.setPen(penOf(Qt::black));
    const int32_t copies = ShadowCopyCount(printing);
    for (int32_t i = 0; i < copies; ++i) {
        int32_t dx = 0;
        int32_t dy = 0;
        GetShadowOffset(i, dx, dy);
        stroke(painter, dx, dy);
    }
    painter.setPen(penOf(dc->ResolveColor(colour)));
    stroke(painter, 0, 0);
    painter.restore();
}

} // namespace

// ---- 3D cursor mark --------------------------------------------------------------

TFORM_MAIN::Cursor3DShape TFORM_MAIN::Cursor3DShapeAt(int32_t x, int32_t y)
{
    Cursor3DShape shape;
    shape.Cross = Setting3DCursorCross;
    if (shape.Cross) {
        const int32_t l = Setting3DCursorCrossLineWidth;
        const int32_t g = Setting3DCursorCrossGapWidth;
        shape.From[0] = {x - l - g, y};
        shape.To[0] = {x - g, y};
        shape.From[1] = {x + l + g, y};
        shape.To[1] = {x + g, y};
        shape.From[2] = {x, y - g};
        shape.To[2] = {x, y - l - g};
        shape.From[3] = {x, y + g};
        shape.To[3] = {x, y + l + g};
    } else {
        int32_t r = Setting3DCursorCircleDiameter / 2;
        if (r <= 0)
            r = 1;
        shape.Corner1 = {x - r, y + r};
        shape.Corner2 = {x + r, y - r};
    }
    return shape;
}

void TFORM_MAIN::Draw3DCursor(HDC dc, int32_t x, int32_t y)
{
    const Cursor3DShape shape = Cursor3DShapeAt(x, y);
    const COLORREF colour = Cursor3DColourInEffect();
    if (shape.Cross) {
        for (int32_t i = 0; i < 4; ++i)
            DrawHaloLine(dc, shape.From[i].x, shape.From[i].y, shape.To[i].x, shape.To[i].y, colour);
    } else {
        DrawHaloEllipse(dc, shape.Corner1.x, shape.Corner1.y, shape.Corner2.x, shape.Corner2.y, colour);
    }
}

void TFORM_MAIN::DrawHaloLine(HDC dc, int32_t x1, int32_t y1, int32_t x2, int32_t y2, COLORREF colour)
{
    strokeWithHalo(dc, colour, PrintViewport, [=](QPainter& painter, int32_t dx, int32_t dy) {
        painter.drawLine(QPointF(x1 + dx, y1 + dy), QPointF(x2 + dx, y2 + dy));
    });
}

void TFORM_MAIN::DrawHaloEllipse(HDC dc, int32_t left, int32_t top, int32_t right, int32_t bottom, COLORREF colour)
{
    // The mark gives its corners bottom-left and top-right: the box is the
    // same either way round.
    const QRectF box = QRectF(left, top, right - left, bottom - top).normalized();
    strokeWithHalo(dc, colour, PrintViewport,
                   [=](QPainter& painter, int32_t dx, int32_t dy) { painter.drawEllipse(box.translated(dx, dy)); });
}

COLORREF TFORM_MAIN::Cursor3DColourInEffect()
{
    // The 3D cursor is drawn in the active-controls colour of the set the
    // painter chose for this paint (screen or print).
    return ActiveColorSet[10];
}

// ---- pan correction --------------------------------------------------------------

int32_t TFORM_MAIN::RescalePanX(int32_t pointX, int32_t panX, int32_t bitmapWidth, double baseZoom,
                                double oldZoomOffset, double newZoomOffset)
{
    const int32_t tileWidth = PAN_TEMP_1 != nullptr ? PAN_TEMP_1->width() : 0;
    return rescalePan(pointX, panX, bitmapWidth, baseZoom, oldZoomOffset, newZoomOffset, tileWidth);
}

int32_t TFORM_MAIN::RescalePanY(int32_t pointY, int32_t panY, int32_t bitmapHeight, double baseZoom,
                                double oldZoomOffset, double newZoomOffset)
{
    const int32_t tileHeight = PAN_TEMP_1 != nullptr ? PAN_TEMP_1->height() : 0;
    return rescalePan(pointY, panY, bitmapHeight, baseZoom, oldZoomOffset, newZoomOffset, tileHeight);
}

// ---- magnifier and clipping --------------------------------------------------------

void TFORM_MAIN::SetMagnifierRects(int32_t bitmapWidth, int32_t bitmapHeight, int32_t tileHeight,
                                   int32_t tileWidth, int32_t panY, int32_t panX, double scale)
{
    ViewerPaintScratch* scratch = Context.Scratch;
    if (scratch == nullptr)
        return;
    // A scale or zoom factor that is not positive would divide by zero.
    const double s = scale > 0.0 ? scale : 1.0;
    const double f = Magnifier.ZoomFactor > 0.0f ? static_cast<double>(Magnifier.ZoomFactor) : 1.0;
    const int32_t cx = Magnifier.CentreX;
    const int32_t cy = Magnifier.CentreY;
    const int32_t mw = Magnifier.Width;
    const int32_t mh = Magnifier.Height;

    const int32_t w = TruncateToInt(mw / (s * f));
    const int32_t h = TruncateToInt(mh / (s * f));
    const int32_t u = TruncateToInt(((bitmapWidth * s - tileWidth) * 0.5 + panX) / s + cx / s);
    const int32_t v = TruncateToInt(((bitmapHeight * s - tileHeight) * 0.5 + panY) / s + cy / s);
    const int32_t u0 = u - w / 2;
    const int32_t v0 = v - h / 2;

    scratch->MagnifierSourceRect = RECT{u0, bitmapHeight - v0 - h, u0 + w, bitmapHeight - v0};
    scratch->MagnifierDestRect = RECT{cx - mw / 2, cy - mh / 2, cx + mw / 2, cy + mh / 2};
}

void TFORM_MAIN::ClipImageRect(RECT& source, int32_t bitmapWidth, double zoomPercent, int32_t tileHeight,
                               int32_t tileWidth, int32_t bitmapHeight)
{
    source = RECT{0, 0, bitmapWidth, bitmapHeight};
    ViewerPaintScratch* scratch = Context.Scratch;
    if (scratch == nullptr)
        return;
    const double z = zoomPercent > 0.0 ? zoomPercent * 0.01 : 1.0;
    RECT& dest = scratch->PaintRect;
    if (dest.left >= 0 && dest.top >= 0 && dest.right <= tileWidth && dest.bottom <= tileHeight)
        return;
    // Source rows count from the bottom of the bitmap: the tile's top side
    // cuts the source's bottom.
    if (dest.top < 0) {
        source.bottom -= TruncateToInt(-dest.top / z);
        dest.top = 0;
    }
    if (dest.bottom > tileHeight) {
        source.top += TruncateToInt((dest.bottom - tileHeight) / z);
        dest.bottom = tileHeight;
    }
    if (dest.left < 0) {
        source.left += TruncateToInt(-dest.left / z);
        dest.left = 0;
    }
    if (dest.right > tileWidth) {
        source.right -= TruncateToInt((dest.right - tileWidth) / z);
        dest.right = tileWidth;
    }
}

void TFORM_MAIN::FreeMagnifierBackup()
{
    if (MagnifierImage == nullptr)
        return;
    if (!MagnifierImage->Picture().isNull())
        MagnifierImage->SetPicture(QImage());
    MagnifierImage.reset();
}

void TFORM_MAIN::Edit1KeyPress(QObject*, char& key)
{
    key = 0;
}
