// The picture of the monitor arrangement that a navigator row shows, with the
// viewer windows marked that show the row's series; the resume step after a
// server reconnected.

#include "TNEWDATAFORM.h"
#include "ViewportServices.h"

#include "ControllerGlobals.h"
#include "ScreenDistances.h"
#include "SettingsGlobals.h"
#include "TDataMan.h"
#include "TElTree.h"
#include "TFORM_MAIN.h"
#include "TFORM_MAIN_Repaint.h"
#include "ViewerTruncation.h"

#include <QImage>
#include <QMetaObject>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>

namespace {

constexpr QRgb MonitorFill = 0x646464;      // COLORREF 6579300, a mid grey
constexpr QRgb ShownFill = 0x64FFFF;        // COLORREF 16777060, light cyan
constexpr QRgb ViewerOutline = 0xC8C8C8;    // COLORREF 13158600, light grey

// A rectangle the way the drawing layer's Rectangle draws it: corners
// (left, top) and (right, bottom) exclusive, the pen centred on the outline.
void drawRectangle(QPainter& painter, int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    painter.drawRect(QRectF(left + 0.5, top + 0.5, std::max(0, right - left - 1), std::max(0, bottom - top - 1)));
}

// The ratio is held in single precision, the products are computed wider
// (as the original extended-precision arithmetic did) and TruncateToInt, so that
// 3840 x (68 / 3840) stays just below 68.
} // namespace

std::unique_ptr<QImage> TNEWDATAFORM::MonitorLayoutBitmap(TElTreeItem* item)
{
    const int32_t monitors = std::clamp<int32_t>(MonitorCount, 0, static_cast<int32_t>(MonitorTable.size()));
    int32_t minLeft = 100000;
    int32_t minTop = 100000;
    int32_t maxRight = -100000;
    int32_t maxBottom = -100000;
    for (int32_t j = 0; j < monitors; ++j) {
        const MonitorRecord* record = MonitorTable[static_cast<size_t>(j)].get();
        if (record == nullptr)
            continue;
        minLeft = std::min(minLeft, record->Left);
        minTop = std::min(minTop, record->Top);
        maxRight = std::max(maxRight, record->Right);
        maxBottom = std::max(maxBottom, record->Bottom);
    }
    const int32_t w = AbsDifference(maxRight, minLeft);
    const int32_t h = AbsDifference(maxBottom, minTop);
    if (monitors == 0 || w <= 0 || h <= 0 || RowPictureSize <= 0)
        return nullptr;
    const float s = static_cast<float>(RowPictureSize);
    const float byHeight = s / static_cast<float>(h);
    const float byWidth = s / static_cast<float>(w);
    const float q = byHeight < byWidth ? byHeight : byWidth;

    auto picture = std::make_unique<QImage>(std::max(1, TruncateToInt(static_cast<double>(w) * q)),
                                            std::max(1, TruncateToInt(static_cast<double>(h) * q)),
                                            QImage::Format_RGB32);
    picture->fill(Qt::black);
    const void* itemData = item != nullptr ? item->Data : nullptr;
    bool marked = false;
    {
        QPainter painter(picture.get());
        const QPen white(QColor(255, 255, 255), 2);
        for (int32_t j = 0; j < monitors; ++j) {
            const MonitorRecord* record = MonitorTable[static_cast<size_t>(j)].get();
            if (record == nullptr)
                continue;
            const int32_t x0 = TruncateToInt(static_cast<double>(record->Left - minLeft) * q);
            const int32_t y0 = TruncateToInt(static_cast<double>(record->Top - minTop) * q);
            const int32_t mw = TruncateToInt(static_cast<double>(record->Width) * q);
            const int32_t mh = TruncateToInt(static_cast<double>(record->Height) * q);
            painter.setPen(white);
            painter.setBrush(QColor(MonitorFill));
            drawRectangle(painter, x0, y0, x0 + mw, y0 + mh);
            if (static_cast<size_t>(j) < Context.Viewers.size()) {
                for (TFORM_MAIN* viewer : Context.Viewers[static_cast<size_t>(j)]) {
                    if (viewer == nullptr || viewer->isHidden())
                        continue;
                    const int32_t x = x0 + TruncateToInt(std::fabs(static_cast<double>(viewer->x()) * q));
                    const int32_t y = y0 + TruncateToInt(std::fabs(static_cast<double>(viewer->y()) * q));
                    const int32_t vw = TruncateToInt(std::fabs(static_cast<double>(viewer->width()) * q));
                    const int32_t vh = TruncateToInt(std::fabs(static_cast<double>(viewer->height()) * q));
                    const SerieBilder* series = IsSeriesLoaded(viewer->SeriesSlot)
                                                    ? Context.Store->HasSerieBilder(viewer->SeriesSlot)
                                                    : nullptr;
                    const bool shows = series != nullptr && itemData != nullptr && series->ItemData == itemData;
                    marked = marked || shows;
                    painter.setPen(QPen(QColor(ViewerOutline), 2));
                    painter.setBrush(QColor(shows ? ShownFill : MonitorFill));
                    drawRectangle(painter, x, y, x + vw, y + vh);
                }
            }
            painter.setPen(white);
            painter.setBrush(Qt::NoBrush);
            drawRectangle(painter, x0, y0, x0 + mw, y0 + mh);
        }
    }
    if (!marked)
        return nullptr;
    return picture;
}

void TNEWDATAFORM::ResetRequestedFlags()
{
    if (Context.Store != nullptr) {
        for (int32_t slot = 0; slot < NO_SERIES_SLOT; ++slot) {
            if (!IsSeriesLoaded(slot))
                continue;
            const int32_t count = std::min(Context.Store->HasSerieBilder(slot)->ImageCount, MAX_IMAGE_NUMBER);
            for (int32_t image = 1; image <= count; ++image) {
                if (Context.Store->PeekHDO(slot, image) != nullptr)
                    continue;
                if (DataChange* change = Context.Store->HasDataChange(slot, image))
                    change->Requested = false;
            }
        }
    }
    if (ItemOpening) {
        // The pending server event runs with the flag lifted; an opening that
        // is still under way stays guarded afterwards.
        ItemOpening = false;
        try {
            if (Calls.DispatchServerEvent)
                Calls.DispatchServerEvent();
            else
                DispatchServerEvent();
        } catch (...) {
            // The connection check goes on; the event is handled next time.
        }
        ItemOpening = true;
    } else {
        Viewports->PrefetchShownSeries();
    }
    // Queued: the connection check that calls this is still under way.
    if (StudyToReopen != nullptr)
        QMetaObject::invokeMethod(this, [this] { ReopenAfterReconnect(); }, Qt::QueuedConnection);
}
