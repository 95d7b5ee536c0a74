// Between the three positions of an annotation's points: input positions to
// image positions, image positions to screen positions for a tile, and turning
// the MPR cut line towards the mouse. The mapping itself is the viewer's.

#include "AnnotationGrab.h"
#include "QVAnnotationPointList.h"

#include "AnnotationViewer.h"
#include "TDataMan.h"
#include "TImage.h"
#include "ViewerTruncation.h"

#include <cmath>

namespace {

// How an image lies in a tile: gathered from the image's records for every
// conversion, since the viewer changes them between paints.
struct DisplayParameters {
    TileTurnSlots turns;
    float zoom = 1.0f;
    int32_t panX = 0;
    int32_t panY = 0;
    int32_t columns = 0;
    int32_t rows = 0;
    int32_t tileWidth = 0;
    int32_t tileHeight = 0;

    void toImage(QVAnnotationPoint& point) const
    {
        int32_t x = point.x;
        int32_t y = point.y;
        TilePointToImage(x, y, turns, zoom, panY, panX, rows, columns, tileHeight, tileWidth);
        point.imageX = x;
        point.imageY = y;
    }

    void toScreen(QVAnnotationPoint& point) const
    {
        int32_t x = point.imageX;
        int32_t y = point.imageY;
        ImagePointToTile(x, y, turns, zoom, panY, panX, rows, columns, tileHeight, tileWidth);
        point.screenX = x;
        point.screenY = y;
    }
};

// The parameters of an image in one of the viewer's tiles; false when the
// image has no records. Tile sizes of 0 mean the viewer's own tile.
bool displayParameters(IAnnotationViewer& viewer, int32_t series, int32_t image, int32_t tileWidth,
                       int32_t tileHeight, DisplayParameters& out)
{
    TDataMan* store = viewer.AnnotationStore();
    if (store == nullptr)
        return false;
    const DataChange* change = store->HasDataChange(series, image);
    if (change == nullptr)
        return false;
    const tagData* header = store->GetDataStruct(series, image);
    if (header == nullptr)
        return false;

    if (tileWidth != 0 && tileHeight != 0) {
        out.tileWidth = tileWidth;
        out.tileHeight = tileHeight;
    } else if (const TImage* tile = viewer.FirstAnnotatedTile(); tile != nullptr) {
        out.tileWidth = tile->width();
        out.tileHeight = tile->height();
    }
    out.columns = header->DisplayWidth;
    out.rows = header->DisplayHeight;
    out.turns = viewer.AnnotatedTurnSlots(series, image);
    // Pan offsets count in units of the tile width on both axes.
    out.panX = TruncateToInt(TileRelativeToPixels(out.tileWidth, change->PanX));
    out.panY = TruncateToInt(TileRelativeToPixels(out.tileWidth, change->PanY));
    out.zoom = static_cast<float>(
        (TileRelativeToPixels(out.tileWidth, change->ZoomOffset) + change->FitPercent) * 0.01);
    return true;
}

bool storeHasImage(const IAnnotationViewer& viewer, int32_t series, int32_t image)
{
    const TDataMan* store = viewer.AnnotationStore();
    return store != nullptr && store->IsImageLoaded(series, image);
}

bool hasNoInput(const QVAnnotationPoint& point)
{
    return point.x == -1 || point.y == -1;
}

} // namespace

bool ImagePositionOnTile(QObject* viewer, int32_t series, int32_t image, int32_t& x, int32_t& y)
{
    auto* window = AsAnnotationViewer(viewer);
    DisplayParameters display;
    if (window == nullptr || !displayParameters(*window, series, image, 0, 0, display))
        return false;
    ImagePointToTile(x, y, display.turns, display.zoom, display.panY, display.panX, display.rows, display.columns,
                     display.tileHeight, display.tileWidth);
    return true;
}

void QVAnnotationPointList::StoreImagePositions(QObject* viewer, int32_t series, int32_t image)
{
    auto* window = AsAnnotationViewer(viewer);
    if (window == nullptr || !storeHasImage(*window, series, image))
        return;
    DisplayParameters display;
    if (!displayParameters(*window, series, image, 0, 0, display))
        return;
    // Points that came with their image position (presentation states)
    // have no input position and keep it.
    for (const auto& point : points) {
        if (!hasNoInput(*point))
            display.toImage(*point);
    }
    if (type == AnnotationMprCutLine) {
        if (const auto* control = dynamic_cast<const QVMPRAnno*>(this))
            display.toImage(*control->GetCenter());
    }
}

void QVAnnotationPointList::ComputeScreenPositions(QObject* viewer, int32_t series, int32_t image, int32_t tileWidth,
                                                   int32_t tileHeight)
{
    auto* window = AsAnnotationViewer(viewer);
    if (window == nullptr)
        return;
    DisplayParameters display;
    if (!displayParameters(*window, series, image, tileWidth, tileHeight, display))
        return;
    for (const auto& point : points)
        display.toScreen(*point);
    if (type == AnnotationMprCutLine) {
        if (const auto* control = dynamic_cast<const QVMPRAnno*>(this)) {
            // The centre always lies on the viewer's own tile.
            DisplayParameters own;
            if (displayParameters(*window, series, image, 0, 0, own))
                own.toScreen(*control->GetCenter());
        }
    }
}

void QVAnnotationPointList::RotateCutLine(QObject* viewer, int32_t series, int32_t image, int32_t, int32_t,
                                          int32_t x, int32_t y)
{
    auto* window = AsAnnotationViewer(viewer);
    auto* control = dynamic_cast<QVMPRAnno*>(this);
    if (window == nullptr || control == nullptr || !storeHasImage(*window, series, image))
        return;
    DisplayParameters display;
    if (!displayParameters(*window, series, image, 0, 0, display))
        return;

    QVAnnotationPoint& centre = *control->GetCenter();
    centre.x = centre.screenX;
    centre.y = centre.screenY;
    QVAnnotationPoint onTile = centre;
    display.toScreen(onTile);

    const int32_t ddx = x - onTile.screenX;
    const int32_t ddy = y - onTile.screenY;
    float angle = 0.0f;
    if (ddy == 0) {
        angle = 90.0f;
    } else if (ddx == 0) {
        angle = 0.0f;
    } else {
        // Tile y grows downwards: a mouse up and to the right is 45.
        const float q = static_cast<float>(ddx) / static_cast<float>(ddy);
        angle = static_cast<float>(std::atan(-q) * 180.0f / static_cast<float>(M_PI));
        if (angle < 0.0f)
            angle += 180.0f;
        if (angle > 180.0f)
            angle -= 180.0f;
    }
    control->SetValue0(angle);
}
