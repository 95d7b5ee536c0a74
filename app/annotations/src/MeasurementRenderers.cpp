// The renderers of the four measurements (distance, angle, density, area),
// built with the measurements, and the legend numbering their labels use.

#include "AnnotationRenderers.h"

#include "MeasurementLegend.h"
#include "NotYetBuilt.h"
#include "TDataMan.h"
#include "TFORM_MAIN.h"
#include "SettingsGlobals.h"

#include <algorithm>

bool IsMeasurementLegendOn(const BQVAnnotation*, QObject* viewer)
{
    const auto* window = dynamic_cast<TFORM_MAIN*>(viewer);
    if (window == nullptr || DataMan == nullptr || !DataMan->IsSeriesLoaded(window->SeriesSlot))
        return AnnoLegend;
    const SerieBilder* record = DataMan->HasSerieBilder(window->SeriesSlot);
    return record != nullptr ? record->ShowAnnotationLegend : AnnoLegend;
}

TQVString GetMeasurementNumber(const BQVAnnotation* annotation, QObject* viewer, int32_t series, int32_t image,
                               const BQVAnnotation*)
{
    if (dynamic_cast<TFORM_MAIN*>(viewer) == nullptr || DataMan == nullptr || annotation == nullptr)
        return TQVString();
    const DataChange* change = DataMan->HasDataChange(series, image);
    if (change == nullptr)
        return TQVString();
    // The frame the legend lists.
    int32_t frame = change->CurrentFrame.load();
    if (frame < 0 || frame >= std::max(change->FrameCount, 1))
        frame = 0;
    const tagFrameDataEx* data = DataMan->GetFrameData(series, image, frame);
    if (data == nullptr)
        return TQVString();
    int32_t number = 1;
    for (const std::unique_ptr<BQVAnnotation>& element : data->Annotations) {
        if (element.get() == annotation)
            return TQVString(number);
        if (AsMeasurementResult(element.get()) != nullptr)
            ++number;
    }
    return TQVString();
}

void DrawDistanceAnnotation(BQVAnnotation*, QObject*, HDC, int32_t, int32_t, int32_t, int32_t, COLORREF, COLORREF,
                            float, float, float, int32_t, bool, float, bool)
{
    NOT_YET_BUILT();
}

void DrawAngleAnnotation(BQVAnnotation*, QObject*, HDC, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                         int32_t, COLORREF, COLORREF, int32_t, bool, float, bool)
{
    NOT_YET_BUILT();
}

void DrawDensityAnnotation(BQVAnnotation*, QObject*, HDC, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                           int32_t, int32_t, COLORREF, COLORREF, int32_t, int32_t, int32_t, bool, float, float, float,
                           float, bool)
{
    NOT_YET_BUILT();
}

void DrawAreaAnnotation(BQVAnnotation*, QObject*, HDC, QVAnnotationPointList*, COLORREF, COLORREF, bool, float, bool)
{
    NOT_YET_BUILT();
}
