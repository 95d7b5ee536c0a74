#include "DefaultTextSize.h"

#include <cstdlib>

namespace {

struct SizeStep
{
    int64_t pixels;
    int32_t textSize;
};

constexpr SizeStep kSteps[] = {
    {1000000, 10}, {1300000, 12}, {2000000, 14}, {3000000, 16}, {4000000, 18}, {5000000, 20}, {6000000, 22},
};

} // namespace

int32_t DefaultTextSizeForPixels(int32_t pixelCount)
{
    const SizeStep* best = &kSteps[0];
    int64_t bestDistance = std::llabs(kSteps[0].pixels - pixelCount);
    for (const SizeStep& step : kSteps) {
        const int64_t distance = std::llabs(step.pixels - pixelCount);
        // Only a strictly nearer reference replaces the best: a tie goes to
        // the smaller one.
        if (distance < bestDistance) {
            best = &step;
            bestDistance = distance;
        }
    }
    return best->textSize;
}
