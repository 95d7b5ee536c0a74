// What the real-input checks read off the screen: the demo study's markers
// in the viewports, the corner texts' lines, the navigation window's place,
// and the settings and volumes the screen checks start the program with.

#include "RealInputSupport.h"

#include "DemoStudy.h"
#include "DevodirTestSupport.h"
#include "StudyMarkerPicture.h"
#include "VolumeWriter.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace realinput {

// --- reading the screen --------------------------------------------------------------

std::string SettingsAtTextSize(int size)
{
    return "[ViewerSettings]\r\nUseDatabase=0\r\nKVHttpPort=0\r\n[LayoutSettings]\r\nAutoAdjustZoom=0\r\n"
           "DefaultFontSize=" +
           std::to_string(size) + "\r\n";
}

QRect ViewportArea(int viewport)
{
    return QRect((viewport % 2) * ScreenWidth / 2, (viewport / 2) * ScreenHeight / 2, ScreenWidth / 2,
                 ScreenHeight / 2);
}

namespace {

// The marker in an area, searched on that part of the picture alone (the
// test program is built without optimisation); its corner on the picture.
std::optional<ctstudy::StudyMarker> markerInArea(const QImage& screen, const QRect& area,
                                                 QPoint* corner = nullptr)
{
    const QImage part = screen.copy(area).convertToFormat(QImage::Format_RGB32);
    QPoint found(-1, -1);
    const std::optional<ctstudy::StudyMarker> marker =
        ctstudy::FindStudyMarker(ctstudy::LightGreyMap(part), part.rect(), &found);
    if (corner != nullptr)
        *corner = marker ? found + area.topLeft() : QPoint(-1, -1);
    return marker;
}

} // namespace

std::string MarkerIn(const QImage& screen, const QRect& area)
{
    const std::optional<ctstudy::StudyMarker> marker = markerInArea(screen, area);
    return marker ? std::to_string(marker->Series) + "," + std::to_string(marker->Instance) : "none";
}

std::vector<std::string> QuadrantMarkers(const QImage& screen)
{
    std::vector<std::string> markers;
    for (int j = 0; j < 4; ++j)
        markers.push_back(MarkerIn(screen, ViewportArea(j)));
    return markers;
}

std::string QuadrantMarkerText(const QImage& screen)
{
    std::string joined;
    for (const std::string& marker : QuadrantMarkers(screen))
        joined += (joined.empty() ? "" : " ") + marker;
    return joined;
}

// A run of text rows thinner than a letter (a frame's edge) is no line.
int CornerTextLines(const QImage& screen)
{
    constexpr int ThinnestLine = 5;
    // Right of the series' scroll bar along the left edge.
    const QRect corner(18, 4, 400, 220);
    int lines = 0;
    int run = 0;
    for (int y = corner.top(); y <= corner.bottom(); ++y) {
        bool text = false;
        for (int x = corner.left(); x <= corner.right() && !text; ++x)
            text = OverlayTextPixel(screen.pixel(x, y));
        if (text) {
            ++run;
            continue;
        }
        lines += run >= ThinnestLine ? 1 : 0;
        run = 0;
    }
    return lines + (run >= ThinnestLine ? 1 : 0);
}

bool WriteDiscVolume(const std::string& folder, std::string& error)
{
    ctstudy::VolumeSpec spec;
    spec.Count = 12;
    spec.Rows = 256;
    spec.Columns = 256;
    spec.Voxel = [](int32_t, int32_t, int32_t row, int32_t column) -> uint16_t {
        return (row - 128) * (row - 128) + (column - 128) * (column - 128) < 100 * 100 ? 1100 : 0;
    };
    std::vector<std::string> paths;
    return ctstudy::WriteVolume(folder, spec, paths, error);
}

QPoint MarkerCorner(const QImage& screen, const QRect& area)
{
    QPoint corner(-1, -1);
    markerInArea(screen, area, &corner);
    return corner;
}

std::optional<QPoint> NavigationWindowAt(const QImage& screen)
{
    constexpr QRgb panelColour = 0x4B93A7u;
    constexpr int panelTop = 32;
    constexpr int fewestPanelPixels = 40000;
    int count = 0;
    QPoint corner(screen.width(), screen.height());
    for (int y = 0; y < screen.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(screen.constScanLine(y));
        for (int x = 0; x < screen.width(); ++x)
            if ((line[x] & 0xFFFFFFu) == panelColour) {
                ++count;
                corner = QPoint(std::min(corner.x(), x), std::min(corner.y(), y));
            }
    }
    if (count < fewestPanelPixels)
        return std::nullopt;
    return corner - QPoint(0, panelTop);
}

bool BandShown(const QImage& screen)
{
    constexpr int belowTheTabs = 85;
    int teal = 0;
    for (int x = 0; x < screen.width(); ++x) {
        const QRgb p = screen.pixel(x, belowTheTabs);
        teal +=
            qGreen(p) >= 45 && qGreen(p) <= 130 && qRed(p) <= qGreen(p) - 15 && qBlue(p) >= qGreen(p) - 20;
    }
    return teal > 900;
}

namespace {

// How far apart two colours are: the sum of their channels' differences.
int ColourDistance(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
}

// The colour most pixels of a row have (every fourth pixel counted).
QRgb RowColour(const QImage& screen, int y)
{
    std::map<QRgb, int> counts;
    for (int x = 0; x < screen.width(); x += 4)
        ++counts[screen.pixel(x, y) & 0xFFFFFFu];
    return std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
               return a.second < b.second;
           })->first;
}

// The runs of columns for which `lit` holds, a run going on over gaps up to
// `gap` columns wide.
std::vector<std::pair<int, int>> ColumnRuns(int width, int gap, const std::function<bool(int)>& lit)
{
    std::vector<std::pair<int, int>> runs;
    for (int x = 0; x < width; ++x) {
        if (!lit(x))
            continue;
        if (!runs.empty() && x - runs.back().second <= gap + 1)
            runs.back().second = x;
        else
            runs.emplace_back(x, x);
    }
    return runs;
}

} // namespace

MenuBandPlaces MenuBandOn(const QImage& shown)
{
    const QImage screen = shown.convertToFormat(QImage::Format_RGB32);
    // The window buttons at the right end of the top row have light glyphs
    // too; the tab row ends left of them.
    constexpr int windowButtonsRoom = 170;
    const int captionsWidth = screen.width() - windowButtonsRoom;
    const auto white = [](QRgb pixel) { return qRed(pixel) > 230 && qGreen(pixel) > 230 && qBlue(pixel) > 230; };
    const auto teal = [](QRgb pixel) { return qGreen(pixel) > qRed(pixel) + 15 && qBlue(pixel) > qRed(pixel) + 15; };
    // The captions' line: the first rows from the top that hold white.
    int top = -1;
    int bottom = -1;
    for (int y = 0; y < screen.height() / 4 && (top < 0 || y - bottom <= 3); ++y) {
        for (int x = 0; x < captionsWidth; ++x)
            if (white(screen.pixel(x, y))) {
                top = top < 0 ? y : top;
                bottom = y;
                break;
            }
    }
    MenuBandPlaces band;
    if (top < 0)
        return band;
    // A caption's letters stand closer than a line's height, two captions
    // farther apart.
    const int line = bottom - top + 1;
    const auto captions = ColumnRuns(captionsWidth, line, [&](int x) {
        for (int y = top; y <= bottom; ++y)
            if (white(screen.pixel(x, y)))
                return true;
        return false;
    });
    for (const auto& [left, right] : captions)
        band.Tabs.emplace_back((left + right) / 2, (top + bottom) / 2);

    // The button row: below the tabs, where the rows' ground changes from
    // the tabs' colour, down to the band's end, where it is no longer teal.
    const QRgb tabColour = RowColour(screen, (top + bottom) / 2);
    int buttonsTop = bottom + 1;
    while (buttonsTop < screen.height() / 4 && ColourDistance(RowColour(screen, buttonsTop), tabColour) <= 30)
        ++buttonsTop;
    int bandEnd = buttonsTop;
    while (bandEnd < screen.height() / 4 && teal(RowColour(screen, bandEnd)))
        ++bandEnd;
    // The band's ground at its left end in each row of the buttons' ground
    // (not in the lines that edge the band); a button's face differs from it.
    const QRgb ground = screen.pixel(2, buttonsTop);
    std::vector<int> rows;
    for (int y = buttonsTop; y < bandEnd; ++y)
        if (ColourDistance(screen.pixel(2, y), ground) < 20)
            rows.push_back(y);
    const auto pieces = ColumnRuns(screen.width(), 3, [&](int x) {
        for (int y : rows)
            if (ColourDistance(screen.pixel(x, y), screen.pixel(2, y)) > 30)
                return true;
        return false;
    });
    // The buttons are as wide as one another; the home sign and the logo
    // at the band's ends are not.
    std::map<int, int> widths;
    for (const auto& [left, right] : pieces)
        ++widths[right - left];
    if (widths.empty())
        return band;
    const int buttonWidth =
        std::max_element(widths.begin(), widths.end(), [](const auto& a, const auto& b) { return a.second < b.second; })
            ->first;
    for (const auto& [left, right] : pieces)
        if (std::abs(right - left - buttonWidth) <= 2)
            band.Buttons.emplace_back((left + right) / 2, (buttonsTop + bandEnd) / 2);
    return band;
}

std::optional<MenuBandPlaces> BandBroughtIn(const XDisplay& display, Input& input, size_t buttons)
{
    // Left of the middle, where the navigation window does not stand.
    input.moveTo(QPoint(200, 0));
    MenuBandPlaces band;
    if (!WaitUntil(
            [&] {
                band = MenuBandOn(display.grab());
                return !band.Tabs.empty() && band.Buttons.size() >= buttons;
            },
            WaitSeconds))
        return std::nullopt;
    return band;
}

int DifferentPixels(const QImage& a, const QImage& b, const QRect& area)
{
    if (a.size() != b.size())
        return area.width() * area.height();
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            count += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
    return count;
}

int LitPixels(const QImage& picture, const QRect& area)
{
    int lit = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            lit += qGray(picture.pixel(x, y)) > 60 ? 1 : 0;
    return lit;
}

int LightPixels(const QImage& screen, const QRect& area)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb pixel = screen.pixel(x, y);
            count += (qRed(pixel) + qGreen(pixel) + qBlue(pixel)) / 3 > 200 ? 1 : 0;
        }
    return count;
}

std::optional<RadioIndicator> RadioIndicatorNear(const QImage& screen, QPoint expected, int reach)
{
    // An indicator is 10 to 20 pixels across; a letter beside it has other
    // proportions or lies farther from where the indicator is looked for.
    constexpr int Smallest = 9;
    constexpr int Largest = 22;
    const QRect area = QRect(expected - QPoint(reach + Largest, reach + Largest),
                             QSize(2 * (reach + Largest) + 1, 2 * (reach + Largest) + 1))
                           .intersected(screen.rect());
    const auto light = [&screen](QPoint p) {
        const QRgb pixel = screen.pixel(p);
        return (qRed(pixel) + qGreen(pixel) + qBlue(pixel)) / 3 > 200;
    };
    std::vector<bool> seen(static_cast<size_t>(area.width()) * static_cast<size_t>(area.height()), false);
    const auto index = [&area](QPoint p) {
        return static_cast<size_t>(p.y() - area.top()) * static_cast<size_t>(area.width()) +
               static_cast<size_t>(p.x() - area.left());
    };
    std::optional<RadioIndicator> nearest;
    int nearestDistance = reach * reach + 1;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QPoint start(x, y);
            if (seen[index(start)] || !light(start))
                continue;
            // The shape's pixels, eight neighbours each.
            std::vector<QPoint> open{start};
            seen[index(start)] = true;
            QRect box(start, start);
            int count = 0;
            while (!open.empty()) {
                const QPoint p = open.back();
                open.pop_back();
                ++count;
                box = box.united(QRect(p, p));
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const QPoint q = p + QPoint(dx, dy);
                        if (area.contains(q) && !seen[index(q)] && light(q)) {
                            seen[index(q)] = true;
                            open.push_back(q);
                        }
                    }
            }
            if (box.width() < Smallest || box.height() < Smallest || box.width() > Largest ||
                box.height() > Largest || std::abs(box.width() - box.height()) > 2)
                continue;
            const QPoint apart = box.center() - expected;
            const int distance = apart.x() * apart.x() + apart.y() * apart.y();
            if (distance >= nearestDistance)
                continue;
            nearestDistance = distance;
            const QRgb middle = screen.pixel(box.center());
            nearest = RadioIndicator{box, count, (qRed(middle) + qGreen(middle) + qBlue(middle)) / 3 < 130};
        }
    return nearest;
}

} // namespace realinput
