#pragma once
// Reading the demo study's marker back from a picture of the screen or of a
// viewer, at whatever scale the image is shown. Header-only: only programs
// that have Qt's pictures use it (the library itself does not link Qt).

#include "DemoStudy.h"

#include <QImage>
#include <QRect>

#include <algorithm>
#include <optional>

namespace ctstudy {

// Whether a pixel of a screen picture is a light grey (the marker's ones);
// coloured pixels (the selection frame, the tile's texts and ruler in their
// light blue) are not.
inline bool LightGrey(const QImage& picture, int x, int y)
{
    if (x < 0 || y < 0 || x >= picture.width() || y >= picture.height())
        return false;
    const QRgb p = picture.pixel(x, y);
    const int lowest = std::min({qRed(p), qGreen(p), qBlue(p)});
    const int highest = std::max({qRed(p), qGreen(p), qBlue(p)});
    return lowest >= 128 && highest - lowest <= 16;
}

// Finds and reads the study marker of the image shown in `area` of a screen
// picture at whatever scale: the first light square corner whose cell height
// gives a row of 14 cells from one light edge to the other.
inline std::optional<StudyMarker> FindStudyMarker(const QImage& picture, const QRect& area)
{
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            if (!LightGrey(picture, x, y) || LightGrey(picture, x, y - 1) || LightGrey(picture, x - 1, y))
                continue;
            int height = 0;
            while (height < 200 && LightGrey(picture, x, y + height))
                ++height;
            int width = 0;
            while (width < 200 && LightGrey(picture, x + width, y))
                ++width;
            if (height < 6 || height > 100 || width < height * 6 / 10)
                continue;
            // The light run of the marker's middle row ends with the stop cell.
            const int row = y + height / 2;
            int last = x;
            for (int probe = x; probe <= x + height * 15 && probe < picture.width(); ++probe)
                if (LightGrey(picture, probe, row))
                    last = probe;
            const double cell = (last - x + 1) / 14.0;
            if (cell < height * 0.8 || cell > height * 1.25)
                continue;
            const std::optional<StudyMarker> marker =
                DecodeStudyMarker([&](double column, double markerRow) {
                    const double px = x + (column - MarkerLeft) * cell / MarkerCellSize;
                    const double py = y + (markerRow - MarkerTop) * cell / MarkerCellSize;
                    return LightGrey(picture, static_cast<int>(px), static_cast<int>(py));
                });
            if (marker && marker->Series >= 1 && marker->Instance >= 1)
                return marker;
        }
    return std::nullopt;
}

} // namespace ctstudy
