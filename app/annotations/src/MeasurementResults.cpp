#include "MeasurementResults.h"

std::array<float, 7> LastMeasurement{};

const QVAnnotationFloat* AsMeasurementResult(const BQVAnnotation* annotation)
{
    if (annotation == nullptr)
        return nullptr;
    if (!IsMeasurementType(annotation->GetType()))
        return nullptr;
    return dynamic_cast<const QVAnnotationFloat*>(annotation);
}
