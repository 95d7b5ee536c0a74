#include "Tmprf.h"

#include "QVAnnotationPointList.h"
#include "IMprController.h"
#include "TDataMan.h"

#include <algorithm>
#include <cmath>

Tmprf* mprf = nullptr;

Tmprf::Tmprf(QWidget* parent) : TForm(parent)
{
    setObjectName("mprf");
    resize(481, 310);
}

// Blocks still in the map are not unlocked: the form lives until the process
// ends, and every pass unlocks what it locked.
Tmprf::~Tmprf() = default;

IMprController* Tmprf::controller() const
{
    return ControllerCall ? ControllerCall() : MprController();
}

std::unique_ptr<QVAnnotationPoint> Tmprf::cutLinePoint(const QVMPRAnno* control, int32_t end, float shift) const
{
    if (CutLinePointCall)
        return CutLinePointCall(control, end, shift);
    return control != nullptr ? control->GetCutLinePoint(end, shift) : nullptr;
}

int32_t Tmprf::sourceImageOf(int32_t series)
{
    const SerieBilder* record = DataMan != nullptr ? DataMan->HasSerieBilder(series) : nullptr;
    const int32_t count = record != nullptr ? record->ImageCount : 0;
    return std::max(count / 2, 1);
}

int32_t Tmprf::HeightFromSource(int32_t series, int32_t, int32_t* plane)
{
    int32_t code = 60;
    int32_t height = 0;
    const SerieBilder* record = DataMan != nullptr ? DataMan->HasSerieBilder(series) : nullptr;
    const DataChange* first = record != nullptr ? DataMan->HasDataChange(series, 1) : nullptr;
    if (first != nullptr) {
        float low[3] = {};
        float high[3] = {};
        bool any = false;
        for (int32_t k = 1; k <= record->ImageCount; ++k) {
            const DataChange* change = DataMan->HasDataChange(series, k);
            if (change == nullptr)
                continue;
            for (int axis = 0; axis < 3; ++axis) {
                const float p = change->ImagePosition[axis];
                low[axis] = any ? std::min(low[axis], p) : p;
                high[axis] = any ? std::max(high[axis], p) : p;
            }
            any = true;
        }
        const float sx = std::fabs(first->RowCosines[0] + first->ColumnCosines[0]);
        const float sy = std::fabs(first->RowCosines[1] + first->ColumnCosines[1]);
        const float sz = std::fabs(first->RowCosines[2] + first->ColumnCosines[2]);
        int axis = 2;
        if (sx < sy && sx < sz) {
            code = 62;
            axis = 0;
        } else if (sy < sx && sy < sz) {
            code = 61;
            axis = 1;
        }
        const float extent = high[axis] - low[axis];
        const float spacing = first->PixelSpacing;
        if (spacing != 0.0f && std::isfinite(extent / spacing)) {
            const double rows = std::ceil(static_cast<double>(extent / spacing));
            height = rows > 0 && rows < 1e9 ? static_cast<int32_t>(rows) : 0;
        }
    }
    if (plane != nullptr)
        *plane = code;
    return height;
}

int32_t Tmprf::HeightOfReconstruction(int32_t series, int32_t image)
{
    const SerieBilder* record = DataMan != nullptr ? DataMan->HasSerieBilder(series) : nullptr;
    if (record == nullptr)
        return 0;
    return HeightFromSource(record->SourceSeries, image);
}
