#include "MeasurementResults.h"

std::array<float, 7> LastMeasurement{};

const QVAnnotationFloat* AsMeasurementResult(const BQVAnnotation* annotation)
{
    if (annotation == nullptr)
        return nullptr;
    const int32_t type = annotation->GetType();
    if (type != AnnotationAngle && type != AnnotationDensity && type != AnnotationDistance &&
        type != AnnotationArea)
        return nullptr;
    return dynamic_cast<const QVAnnotationFloat*>(annotation);
}
