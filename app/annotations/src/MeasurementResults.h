#pragma once
// What the measurements leave behind: the values of the latest live drawing
// of a measurement, and which annotations count as measurement results (the
// ones the legend numbers).

#include "QVAnnotationPointList.h"

#include <array>
#include <cstddef>

// The values the latest drawing of a measurement left: angle, distance, area,
// the four density statistics and the number of pixels they were taken
// from (0: the region was not measured); cleared when an annotation closes.
enum MeasurementValue : size_t {
    MeasuredAngle = 0,
    MeasuredDistance = 1,
    MeasuredArea = 2,
    MeasuredDensityAverage = 3,
    MeasuredDensityDeviation = 4,
    MeasuredDensityMin = 5,
    MeasuredDensityMax = 6,
    MeasuredDensityPixels = 7,
};
extern std::array<float, 8> LastMeasurement;

// Stores the density statistics the latest drawing left into the region,
// and whether they were measured.
void StoreDensityResult(QVAnnotationFloat& density);

// The four values as a measurement result, or null when the annotation is
// none (another class, or a type the legend does not list).
const QVAnnotationFloat* AsMeasurementResult(const BQVAnnotation* annotation);
