#pragma once
// The distances of screen points the 3D cursor measures with (in pixels).

#include <cstdint>

// How far (px, py) lies from the line through (x1, y1) and (x2, y2). Mind
// the unusual parameter order. Coincident ends give the distance to that
// point.
double PointLineDistance(int32_t x1, int32_t y1, int32_t py, int32_t px, int32_t y2, int32_t x2);
// Distance of (px, py) from (x1, y1); 16777215 when it is not finite.
double PointDistance(int32_t x1, int32_t y1, int32_t py, int32_t px);
// |a - b|, at most the largest int32_t.
int32_t AbsDifference(int32_t a, int32_t b);
