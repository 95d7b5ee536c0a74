/*
 * Copies the density values of the latest drawing into a region and tells which annotations count
 * as measurement results.
 */
#include "MeasurementResults.h"

std::array<float, 8> LastMeasurement{};

void StoreDensityResult(QVAnnotationFloat& density)
{
    // The order differs from the array's: value 0 is the minimum, value 3 the average.
    density.SetValue0(LastMeasurement[MeasuredDensityMin]);
    density.SetValue1(LastMeasurement[MeasuredDensityMax]);
    density.SetValue2(LastMeasurement[MeasuredDensityDeviation]);
    density.SetValue3(LastMeasurement[MeasuredDensityAverage]);
    density.SetMeasuredValues(LastMeasurement[MeasuredDensityPixels] > 0.0f);
}

const QVAnnotationFloat* AsMeasurementResult(const BQVAnnotation* annotation)
{
    if (annotation == nullptr)
        return nullptr;
    if (!IsMeasurementType(annotation->GetType()))
        return nullptr;
    return dynamic_cast<const QVAnnotationFloat*>(annotation);
}
