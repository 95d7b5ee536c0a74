// The points of an annotation: copying one and setting its image position.

#include "BQVAnnotation.h"

#include <limits>

namespace {

// Saturates instead of wrapping: the product is formed in 64 bits, so 30,000,000 gives
// 2,147,483,647.
int32_t timesHundred(int32_t value)
{
    const int64_t wide = static_cast<int64_t>(value) * 100;
    if (wide > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (wide < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(wide);
}

} // namespace

// The caller owns the copy; null gives null.
std::unique_ptr<QVAnnotationPoint> QVAnnotationPoint::Copy(const QVAnnotationPoint* point)
{
    if (point == nullptr)
        return nullptr;
    return std::make_unique<QVAnnotationPoint>(*point);
}

// Positions are stored in hundredths, so x = 12 becomes imageX = 1200; a null point is ignored.
void QVAnnotationPoint::SetImagePosition(QVAnnotationPoint* point, int32_t x, int32_t y)
{
    if (point == nullptr)
        return;
    point->imageX = timesHundred(x);
    point->imageY = timesHundred(y);
}
