// The density probe behind the point density window: the tile point mapped to
// the image's pixel and the mean modality value of the 2 x 2 block there; and
// a click of the density tool, which reads that point instead of measuring a
// region of a few pixels.

#include "FrameDensity.h"
#include "ImagingEntries.h"
#include "ImagingRecords.h"
#include "MeasurementResults.h"
#include "MouseToolState.h"
#include "QVAnnotationPointList.h"
#include "QVLog.h"
#include "TDataMan.h"
#include "TFORM_MAIN.h"
#include "TFORM_MAIN_Repaint.h"
#include "TImage.h"
#include "ViewerControllerCalls.h"
#include "ViewerStoreAccess.h"
#include "ViewerTruncation.h"
#include "WindowValues.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

bool TFORM_MAIN::ReadDensityAt(TImage* tile, int32_t x, int32_t y, int32_t& density, int32_t& bitmapX,
                               int32_t& bitmapY)
{
    bitmapX = -1;
    bitmapY = -1;
    density = -1;
    if (tile == nullptr || ViewerController() == nullptr || Store() == nullptr)
        return false;
    const int32_t series = SeriesSlot;
    const int32_t image = TileImageIndex(tile);
    if (x == 0 || y == 0 || !Store()->IsImageLoaded(series, image))
        return false;
    DataChange* change = Store()->HasDataChange(series, image);
    const tagData* header = Store()->GetDataStruct(series, image);
    int32_t frame = change != nullptr && change->FrameCount > 1 ? change->CurrentFrame.load() : 0;
    if (change == nullptr || frame < 0 || frame >= std::max(change->FrameCount, 1))
        frame = 0;
    const BITMAPHANDLE* bitmap = Store()->GetLeadBitmap(series, image, frame);
    const tagCtrl* ctrl = Store()->GetControlStruct(series, image);
    const tagCW* cw = Store()->GetCWStruct(series, image);
    tagFrameDataEx* frameData = Store()->GetFrameData(series, image, frame);
    if (change == nullptr || header == nullptr || bitmap == nullptr || ctrl == nullptr || cw == nullptr ||
        frameData == nullptr || bitmap->Width == 0 || bitmap->Height == 0)
        return false;

    const int32_t tileWidth = tile->width();
    const int32_t tileHeight = tile->height();
    FitImageToTile(series, image, tileHeight, tileWidth);
    const auto zoom =
        static_cast<float>((RelativeToPixels(tileWidth, change->ZoomOffset) + change->FitPercent) * 0.01);
    const int32_t panX = TruncateToInt(PanToPixels(tileWidth, change->PanX));
    const int32_t panY = TruncateToInt(PanToPixels(tileWidth, change->PanY));
    int32_t column = x;
    int32_t row = y;
    ScreenToImage(column, row, ImageTurnSlots(series, image), zoom, panY, panX, header->DisplayHeight,
                  header->DisplayWidth, tileHeight, tileWidth);
    column /= 100;
    row /= 100;
    // The limits are the stored frame's size. Non-square pixels are shown
    // with their rows stretched or squeezed by r, so a displayed row is r
    // stored rows apart; without both spacings there is no ratio (the
    // painter then leaves the rows as they are).
    double columnLimit = change->Columns > 0 ? change->Columns : header->DisplayWidth;
    double rowLimit = change->Rows > 0 ? change->Rows : header->DisplayHeight;
    double rowRatio = 1.0;
    if (::IsAsymPixelSpacing(*Store(), series, image)) {
        const double first = std::fabs(double(change->RowSpacing));
        const double second = std::fabs(double(change->ColumnSpacing));
        if (first > 0.0 && second > 0.0) {
            rowRatio = second / first;
            columnLimit = bitmap->Width;
            rowLimit /= rowRatio;
        }
    }
    // A coordinate equal to the width or height is one past the last pixel:
    // outside like any other.
    if (column < 0 || column >= columnLimit)
        column = -1;
    if (row < 0 || row >= rowLimit)
        row = -1;
    else if (rowRatio != 1.0)
        row = std::min(TruncateToInt(double(row) * rowRatio), std::max(bitmap->Height - 1, 0));
    bitmapX = column;
    bitmapY = row;
    if (column == -1 || row == -1)
        return false;

    DensityRequest request;
    request.Left = column;
    request.Top = row;
    request.Mode = 1;
    request.Width = 2;
    request.Height = 2;
    if (!MeasureFrameDensity(Store(), Context.Imaging, series, image, frame, request)) {
        bitmapX = -1;
        bitmapY = -1;
        return false;
    }
    density = static_cast<int32_t>(request.Average);
    return true;
}

bool MeasureFrameDensity(TDataMan* store, const TImagingEntries* entries, int32_t series, int32_t image,
                         int32_t frame, DensityRequest& request)
{
    request.Counted = 0;
    if (entries == nullptr || store == nullptr || !store->IsImageLoaded(series, image))
        return false;
    DataChange* change = store->HasDataChange(series, image);
    const tagCtrl* ctrl = store->GetControlStruct(series, image);
    const tagCW* cw = store->GetCWStruct(series, image);
    if (change == nullptr || ctrl == nullptr || cw == nullptr)
        return false;
    if (frame == -1)
        frame = change->CurrentFrame.load();
    if (frame < 0 || frame >= std::max(change->FrameCount, 1))
        return false;
    tagFrameDataEx* frameData = store->GetFrameData(series, image, frame);
    if (frameData == nullptr || entries->P_GenerateLeadBitmap == nullptr)
        return false;
    BITMAPHANDLE scratch;
    tagCtrl probeCtrl = *ctrl;
    probeCtrl.Frame = frame;
    tagCW probeCw = *cw;
    std::string stateText, stateTextMore;
    const int16_t status = entries->P_GenerateLeadBitmap(
        store->GetHDO(series, image), &scratch, &probeCtrl, &probeCw, frameData, change->CurrentVoiLut, "",
        &stateText, &stateTextMore, &change->DisplayFileFormat, nullptr, nullptr, 0, 0, &request);
    if (status < 0) {
        request.Counted = 0;
        return false;
    }
    return request.Counted > 0;
}

void TFORM_MAIN::UpdateDensityReadout(TImage* tile, int32_t x, int32_t y)
{
    if (!ViewerUpCalls.DensityWindowShown || !ViewerUpCalls.DensityWindowShown())
        return;
    if (x == LastDensityX && y == LastDensityY)
        return;
    int32_t density = -1, bitmapX = -1, bitmapY = -1;
    const bool read = ReadDensityAt(tile, x, y, density, bitmapX, bitmapY);
    if (!read) {
        density = -1;
        bitmapX = -1;
        bitmapY = -1;
    }
    if (ViewerUpCalls.ShowDensity)
        ViewerUpCalls.ShowDensity(x, y, bitmapX, bitmapY, density, read);
    LastDensityX = x;
    LastDensityY = y;
}

namespace {

// How far the release may lie from the press, in tile pixels, for the press
// to count as a click: a hand that clicks moves this much.
constexpr int32_t ClickSlop = 2;

} // namespace

bool TFORM_MAIN::ReleaseDensityClick(TImage* tile, int32_t x, int32_t y)
{
    auto* region = dynamic_cast<QVAnnotationPointList*>(CurrentAnnotation);
    if (region == nullptr || region->GetType() != AnnotationDensity || region->GetPointCount() < 1)
        return false;
    const QVAnnotationPoint* start = region->GetPoint(0);
    if (start == nullptr || std::abs(x - start->x) > ClickSlop || std::abs(y - start->y) > ClickSlop)
        return false;
    const int32_t image = TileImageIndex(tile);
    if (tagFrameDataEx* frame = CurrentFrameData(Store(), SeriesSlot, image))
        std::erase_if(frame->Annotations,
                      [region](const std::unique_ptr<BQVAnnotation>& a) { return a.get() == region; });
    ResetAnnotationState();
    LastMeasurement.fill(0.0f);
    FreeDrawingBackground();
    Smooth = true;
    if (const int32_t shown = TileOfImage(image); shown > 0)
        RepaintTile(shown, image);
    RestoreSavedTool();
    SetMouseStatus(CurrentMouseTool, nullptr);
    QV_LOG(QV_LOG_DEBUG, "Density tool clicked at " << x << "," << y << ": the point is read, no region made");
    if (ViewerUpCalls.ShowDensityWindow)
        ViewerUpCalls.ShowDensityWindow();
    // The readout of this very point, even where the pointer already was.
    LastDensityX = -1;
    LastDensityY = -1;
    UpdateDensityReadout(tile, x, y);
    return true;
}
