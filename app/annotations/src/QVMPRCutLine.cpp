// Where the MPR cut line, or a line parallel to it, leaves the image. The
// reconstruction depends on these exact end points, so the arithmetic stays
// in 32-bit floats with truncation toward zero throughout.

#include "QVAnnotationPointList.h"

#include "ViewerTruncation.h"

#include <cmath>
#include <utility>

namespace {

constexpr double DegreesToRadians = M_PI / 180.0;

struct EndPoint {
    float x = 0.0f;
    float y = 0.0f;
};

} // namespace

std::unique_ptr<QVAnnotationPoint> QVMPRAnno::GetCutLinePoint(int32_t end, float offset) const
{
    if (end != 0 && end != 1)
        return nullptr;

    const float angle = value0;
    // Slope factor: y = cy - m (x - cx), y growing downwards. 0 for the
    // horizontal line, without bound as the line becomes vertical.
    const float m = static_cast<float>(std::tan((90.0 - static_cast<double>(angle)) * DegreesToRadians));

    int32_t cx = centre->imageX;
    int32_t cy = centre->imageY;
    if (offset != 0.0f) {
        if (m == 0.0f) {
            cy += TruncateToInt(offset * 100.0f);
        } else {
            const float t = std::atan(1.0f / m);
            cx += TruncateToInt(offset * 100.0f * std::cos(t));
            cy += TruncateToInt(offset * 100.0f * std::sin(t));
        }
    }

    const float x0 = static_cast<float>(cx) * 0.01f;
    const float y0 = static_cast<float>(cy) * 0.01f;
    const float g = m * x0 + y0;   // where the line meets x = 0
    const float right = static_cast<float>(imageWidth - 1);
    const float bottom = static_cast<float>(imageHeight - 1);

    EndPoint top;      // meant to lie on the top edge
    EndPoint lower;    // meant to lie on the bottom edge
    if (m == 0.0f) {
        top = {right, y0};
        lower = {0.0f, y0};
    } else if (angle == 0.0f || angle == 180.0f) {
        // The slope of a vertical line is not finite.
        top = {x0, 0.0f};
        lower = {x0, bottom};
    } else {
        const float xt = g / m;
        if (xt < 0.0f)
            top = {0.0f, g};
        else if (xt > right)
            top = {right, g - right * m};
        else
            top = {xt, 0.0f};
        const float xb = (g - bottom) / m;
        if (xb < 0.0f)
            lower = {0.0f, g};
        else if (xb > right)
            lower = {right, y0 - (right - x0) * m};
        else
            lower = {xb, bottom};
    }
    // End 0 is the left end.
    if (top.x > lower.x)
        std::swap(top, lower);

    const EndPoint& chosen = end == 0 ? top : lower;
    auto point = std::make_unique<QVAnnotationPoint>(0, 0);
    point->imageX = TruncateToInt(chosen.x * 100.0f);
    point->imageY = TruncateToInt(chosen.y * 100.0f);
    return point;
}
