// The skin pictures the program loads from its folder "skin".

#include "PictureDrawing.h"

#include <algorithm>
#include <cmath>

namespace {

// The skin's background: the dark blue-green base colour (28, 55, 55) with
// soft bands of a brighter green and blue sweeping across it, like an aurora.
QImage DrawAurora(int width, int height)
{
    QImage picture(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        const double v = static_cast<double>(y) / height;
        for (int x = 0; x < width; ++x) {
            const double u = static_cast<double>(x) / width;
            // Two curtains: their centre lines wave across the picture.
            const double first = 0.35 + 0.12 * std::sin(u * 5.3 + 0.8) + 0.05 * std::sin(u * 13.1);
            const double second = 0.62 + 0.10 * std::sin(u * 3.7 + 2.1) + 0.04 * std::sin(u * 17.9 + 1.0);
            const double glowFirst = std::exp(-std::pow((v - first) / 0.07, 2.0));
            const double glowSecond = std::exp(-std::pow((v - second) / 0.05, 2.0));
            const double shimmer = 0.85 + 0.15 * std::sin(u * 61.0 + v * 7.0);
            const double green = glowFirst * shimmer;
            const double blue = glowSecond * shimmer;
            const double vignette = 1.0 - 0.35 * std::pow(std::hypot(u - 0.5, v - 0.5) / 0.7071, 2.0);
            const auto channel = [&](double base, double a, double b) {
                const double value = (base + a * green + b * blue) * vignette;
                return static_cast<int>(std::clamp(std::lround(value), 0L, 255L));
            };
            line[x] = qRgb(channel(28, 20, 30), channel(55, 120, 70), channel(55, 80, 140));
        }
    }
    return picture;
}

} // namespace

std::vector<std::pair<std::string, QImage>> DrawSkinPictures()
{
    return {{"aurorabig.bmp", DrawAurora(1280, 1024)}};
}
