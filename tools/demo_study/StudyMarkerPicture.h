#pragma once
// Reading the demo study's marker back from a picture of the screen or of a
// viewer, at whatever scale the image is shown. Header-only: only programs
// that have Qt's pictures use it (the library itself does not link Qt).

#include "DemoStudy.h"

#include <QImage>
#include <QPoint>
#include <QRect>

#include <cstdint>
#include <optional>
#include <vector>

namespace ctstudy {

// Which pixels of a screen picture are light grey (the marker's ones);
// coloured pixels (the selection frame, the tile's texts and ruler in their
// light blue) are not. Worked out once per picture: the search below asks
// about most pixels several times, and the test programs that poll a screen
// for the marker are built without optimisation.
class LightGreyMap
{
public:
    explicit LightGreyMap(const QImage& picture) : m_width(picture.width()), m_height(picture.height())
    {
        m_light.resize(static_cast<size_t>(m_width) * static_cast<size_t>(m_height));
        const bool direct = picture.format() == QImage::Format_RGB32 || picture.format() == QImage::Format_ARGB32;
        uint8_t* out = m_light.data();
        for (int y = 0; y < m_height; ++y) {
            const QRgb* line = direct ? reinterpret_cast<const QRgb*>(picture.constScanLine(y)) : nullptr;
            for (int x = 0; x < m_width; ++x)
                *out++ = lightGrey(direct ? line[x] : picture.pixel(x, y));
        }
    }

    bool operator()(int x, int y) const
    {
        if (x < 0 || y < 0 || x >= m_width || y >= m_height)
            return false;
        return m_light[static_cast<size_t>(y) * static_cast<size_t>(m_width) + static_cast<size_t>(x)] != 0;
    }

    int width() const { return m_width; }

private:
    static uint8_t lightGrey(QRgb p)
    {
        const int r = qRed(p);
        const int g = qGreen(p);
        const int b = qBlue(p);
        const int lowest = r < g ? (r < b ? r : b) : (g < b ? g : b);
        const int highest = r > g ? (r > b ? r : b) : (g > b ? g : b);
        return lowest >= 128 && highest - lowest <= 16 ? 1 : 0;
    }

    int m_width;
    int m_height;
    std::vector<uint8_t> m_light;
};

// Finds and reads the study marker of the image shown in `area` of a screen
// picture at whatever scale: the first light square corner whose cell height
// gives a row of 14 cells from one light edge to the other. `corner`, when
// given, receives that corner's place on the picture.
inline std::optional<StudyMarker> FindStudyMarker(const LightGreyMap& light, const QRect& area,
                                                  QPoint* corner = nullptr)
{
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            if (!light(x, y) || light(x, y - 1) || light(x - 1, y))
                continue;
            int height = 0;
            while (height < 200 && light(x, y + height))
                ++height;
            int width = 0;
            while (width < 200 && light(x + width, y))
                ++width;
            if (height < 6 || height > 100 || width < height * 6 / 10)
                continue;
            // The light run of the marker's middle row ends with the stop cell.
            const int row = y + height / 2;
            int last = x;
            for (int probe = x; probe <= x + height * 15 && probe < light.width(); ++probe)
                if (light(probe, row))
                    last = probe;
            const double cell = (last - x + 1) / 14.0;
            if (cell < height * 0.8 || cell > height * 1.25)
                continue;
            const std::optional<StudyMarker> marker =
                DecodeStudyMarker([&](double column, double markerRow) {
                    const double px = x + (column - MarkerLeft) * cell / MarkerCellSize;
                    const double py = y + (markerRow - MarkerTop) * cell / MarkerCellSize;
                    return light(static_cast<int>(px), static_cast<int>(py));
                });
            if (marker && marker->Series >= 1 && marker->Instance >= 1) {
                if (corner != nullptr)
                    *corner = QPoint(x, y);
                return marker;
            }
        }
    return std::nullopt;
}

inline std::optional<StudyMarker> FindStudyMarker(const QImage& picture, const QRect& area)
{
    return FindStudyMarker(LightGreyMap(picture), area);
}

} // namespace ctstudy
