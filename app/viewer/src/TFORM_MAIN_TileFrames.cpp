// Frames around tiles and rectangles, the loading dots of a series arriving
// from the server, the dot primitive, the centred message text, the step
// through the scout-image list and the CT/MR test of the viewer window.

#include "TFORM_MAIN.h"

#include "ControllerGlobals.h"
#include "QVIODServer.h"
#include "QVLog.h"
#include "SettingsGlobals.h"
#include "TDataMan.h"
#include "WinWindows.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPolygon>
#include <QTransform>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

namespace {

// Every frame pen is one pixel wide; the base frame adds one.
constexpr int32_t FramePenWidth = 1;

// A COLORREF keeps red in its lowest byte, then green, then blue, so 255 is pure red and not blue.
constexpr COLORREF Black = 0;
constexpr COLORREF White = 16777215;
constexpr COLORREF Red = 255;
constexpr COLORREF SegmentSignalColour = 10982219;

// The dot colours of DrawLoadingDots, in falling order of precedence: image object in memory, file
// received from the server, file requested, none of these.
constexpr COLORREF DotInMemory = 65280;
constexpr COLORREF DotReceived = 16711680;
constexpr COLORREF DotRequested = 16776960;
constexpr COLORREF DotNothing = 16777215;
constexpr int32_t DotDiameter = 10;
constexpr int32_t ActiveDotDiameter = 4;
constexpr int32_t DotsPerRow = 10;

// Builds the pen for the frame and rectangle methods. The colour goes through ResolveColor because
// callers also pass PALETTEINDEX values, which are no RGB colours. Flat caps end a line at its
// last point, and mitre joins keep the corners of a closed rectangle square.
QPen framePen(HDC dc, COLORREF colour, int32_t width)
{
    QPen pen(dc->ResolveColor(colour));
    // Keeps the width at one or more: Qt treats a width of 0 as a cosmetic pen, and DrawColourRect
    // passes on whatever width its caller gives.
    pen.setWidth(std::max(1, width));
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    return pen;
}

// Strokes the points as one connected line, as a move followed by line
// calls draws it, with the pen; the surface keeps its pen.
void strokeDirectly(HDC dc, const QPen& pen, const QPolygon& points)
{
    QPainter& painter = dc->Painter();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // A closed outline repeats its first point at the end. It is drawn as a polygon without that
    // repeat, so the starting corner gets a join like the others; a polyline would leave two flat
    // caps there. The five points of a rectangle become four corners.
    if (points.size() > 1 && points.first() == points.last())
        painter.drawPolygon(QPolygon(points.mid(0, points.size() - 1)));
    else
        painter.drawPolyline(points);
    painter.restore();
}

// An aliased stroke in an opaque colour sets the pixels it covers to the
// colour and leaves the others, so on a plain picture (no clip, transform,
// opacity or composition) the same stroke again is the same rectangles
// filled. The frames of a tile are stroked on every paint; the painter's
// stroker costs far more than filling the handful of rectangles it covers.
bool plainSurface(HDC dc, const QPen& pen)
{
    // Each condition backs the shortcut of strokePolyline: a pixel covered by the stroke must end
    // up as exactly the pen colour. A translucent pen, a dash pattern or a textured brush would
    // break that, and so would a picture format other than RGB32.
    const QImage* image = dc->Image();
    if (image == nullptr || image->format() != QImage::Format_RGB32 || pen.color().alpha() != 255 ||
        pen.style() != Qt::SolidLine || pen.brush().style() != Qt::SolidPattern)
        return false;
    const QPainter& painter = dc->Painter();
    // The cached rectangles are in device pixels, so even a plain translation of the painter rules
    // the shortcut out: TxNone means the identity transform.
    return !painter.hasClipping() && painter.opacity() == 1.0 &&
           painter.compositionMode() == QPainter::CompositionMode_SourceOver &&
           painter.deviceTransform().type() == QTransform::TxNone;
}

// The rectangles the stroke covers, found by stroking it once into a mask
// of one byte a pixel (a tile's frame spans the whole tile, so the mask is
// the tile's size): rows with the same spans as the row above extend its
// rectangles.
std::vector<QRect> coveredRects(const QPen& pen, const QPolygon& points)
{
    // The stroke reaches beyond its points by part of the pen width, so the mask gets a border on
    // each side. A pen of width 2 gives a margin of 4 pixels.
    const int32_t margin = pen.width() + 2;
    const QRect bounds = points.boundingRect().adjusted(-margin, -margin, margin, margin);
    QImage mask(bounds.size(), QImage::Format_Alpha8);
    mask.fill(0);
    {
        QPainter painter(&mask);
        // Shifts the points so that the top left of the bounds falls on mask pixel (0, 0). The
        // rectangles built below add bounds.left() and bounds.top() back.
        painter.translate(-bounds.topLeft());
        painter.setRenderHint(QPainter::Antialiasing, false);
        QPen white(pen);
        // The mask stores nothing but alpha, so any opaque colour marks the covered pixels. The
        // result does not depend on the pen's own colour, which is why the cache key can leave it
        // out.
        white.setColor(Qt::white);
        painter.setPen(white);
        painter.setBrush(Qt::NoBrush);
        // Must choose between polygon and polyline just as strokeDirectly does; otherwise the
        // first paint, stroked directly, and the later ones, filled from these rectangles, would
        // differ at the corners.
        if (points.size() > 1 && points.first() == points.last())
            painter.drawPolygon(QPolygon(points.mid(0, points.size() - 1)));
        else
            painter.drawPolyline(points);
    }
    // done holds finished rectangles, open those that reach down to the row above, and spans the
    // covered runs of the current row as half-open pairs: pixels 3 and 4 give (3, 5). A thin frame
    // ends up as four rectangles: top row, left side, right side, bottom row.
    std::vector<QRect> done;
    std::vector<QRect> open;
    std::vector<std::pair<int32_t, int32_t>> spans;
    const int32_t width = mask.width();
    const int32_t height = mask.height();
    const uchar* above = nullptr;
    // Runs one step past the last row on purpose. There row is null and spans stays empty, so
    // rectangles still open are moved to done instead of being lost.
    for (int32_t y = 0; y <= height; ++y) {
        const uchar* row = y < height ? mask.constScanLine(y) : nullptr;
        // A row of the same bytes as the row above has its spans: most rows
        // of a frame are its two sides.
        if (row != nullptr && above != nullptr && std::memcmp(row, above, static_cast<size_t>(width)) == 0) {
            for (QRect& r : open)
                r.setBottom(r.bottom() + 1);
            continue;
        }
        above = row;
        spans.clear();
        for (int32_t x = 0; row != nullptr && x < width;) {
            if (row[x] == 0) {
                ++x;
                continue;
            }
            const int32_t start = x;
            while (x < width && row[x] != 0)
                ++x;
            spans.emplace_back(start, x);
        }
        bool same = spans.size() == open.size();
        // QRect::right() is the last pixel inside the rectangle, while a span ends one past it,
        // hence the minus 1. With bounds.left() at 10, the span (3, 5) matches a rectangle from 13
        // to 14.
        for (size_t i = 0; same && i < spans.size(); ++i)
            same = open[i].left() == bounds.left() + spans[i].first && open[i].right() == bounds.left() + spans[i].second - 1;
        if (same) {
            for (QRect& r : open)
                r.setBottom(r.bottom() + 1);
            continue;
        }
        // The pattern of spans has changed: the open rectangles end at the row above, and each
        // span of this row starts a new one, one pixel high.
        done.insert(done.end(), open.begin(), open.end());
        open.clear();
        for (const auto& [from, to] : spans)
            open.emplace_back(bounds.left() + from, bounds.top() + y, to - from, 1);
    }
    return done;
}

// Draws an outline either through the painter's stroker or, on a plain surface, by filling
// rectangles remembered from an earlier stroke of the same shape. Both ways must give the same
// pixels, which plainSurface checks for.
void strokePolyline(HDC dc, const QPen& pen, const QPolygon& points)
{
    if (!plainSurface(dc, pen)) {
        strokeDirectly(dc, pen, points);
        return;
    }
    // By pen width, cap, join and points (GUI thread only).
    static std::map<std::vector<int32_t>, std::vector<QRect>> known;
    // Three pen values are followed by x and y of each point, so a closed rectangle has a key of
    // 13 numbers. The coordinates are absolute: the same frame at another place is another entry.
    // Anything else that changes which pixels are covered has to join the key or be refused by
    // plainSurface.
    std::vector<int32_t> key{pen.width(), static_cast<int32_t>(pen.capStyle()), static_cast<int32_t>(pen.joinStyle())};
    for (const QPoint& p : points) {
        key.push_back(p.x());
        key.push_back(p.y());
    }
    const auto found = known.find(key);
    if (found == known.end()) {
        // The first time the painter strokes it; the rectangles it covered
        // serve the next times.
        if (known.size() >= 256)
            known.clear();
        // The rectangles are measured on a separate mask, not read back from the surface, so what
        // is already painted there cannot get into the cache.
        known.emplace(std::move(key), coveredRects(pen, points));
        strokeDirectly(dc, pen, points);
        return;
    }
    QPainter& painter = dc->Painter();
    for (const QRect& r : found->second)
        painter.fillRect(r, pen.color());
}

void strokeSegment(HDC dc, const QPen& pen, QPoint from, QPoint to)
{
    strokePolyline(dc, pen, QPolygon({from, to}));
}

// Changes the surface state and does not put it back; a caller that needs its own background mode
// or colour afterwards has to save State first.
void transparentBackground(HDC dc)
{
    dc->State.BkColor = colTextAnnotationBackground;
    dc->State.BkMode = TRANSPARENT;
}

bool usable(HDC dc)
{
    return dc != nullptr && dc->IsValid();
}

// Accepts a text that is a decimal number from its first to its last character, so an empty text,
// "12 " and "+5" fail. After a failure value may still have been written, as with "12a", so
// callers use it only when the result is true.
bool parseInt(const TQVString& text, int32_t& value)
{
    const char* first = text.data();
    const char* last = first + text.size();
    const auto [end, error] = std::from_chars(first, last, value);
    return error == std::errc() && end == last;
}

} // namespace

// ---- frames ------------------------------------------------------------------

void TFORM_MAIN::DrawFrameRect(HDC dc, int32_t left, int32_t unused, int32_t type, int32_t bottom, int32_t right,
                               int32_t top)
{
    if (!usable(dc))
        return;
    // The other types lie on top of the black base frame, which is one pixel wider, so it is drawn
    // first by a recursive call. The base type is excluded here, which ends the recursion. For
    // type 2 nothing is added, and the base frame is all that shows.
    if (type != 4 && type != 5 && type != 6 && type != BaseFrameType)
        DrawFrameRect(dc, left, unused, BaseFrameType, bottom, right, top);

    QPen pen;
    switch (type) {
    case BaseFrameType:
    case 0: pen = framePen(dc, Black, FramePenWidth + 1); break;
    case 1:
    case 3: pen = framePen(dc, colTmpRahmen, FramePenWidth); break;
    case 2: return;
    case 4: pen = framePen(dc, White, FramePenWidth); break;
    case 5:
    case 6: pen = framePen(dc, Red, FramePenWidth); break;
    default: pen = framePen(dc, Black, FramePenWidth); break;
    }
    transparentBackground(dc);
    // The outline returns to its starting point and is therefore stroked as a closed polygon.
    // right and bottom are coordinates of the line itself, not one past it, so a caller framing a
    // whole area passes width - 1 and height - 1.
    strokePolyline(dc, pen,
                   QPolygon({QPoint(left, top), QPoint(left, bottom), QPoint(right, bottom), QPoint(right, top),
                             QPoint(left, top)}));
}

// Like DrawFrameRect, but the four sides are separate strokes and the types differ in part: type 5
// gets its own signal colour over the black base frame here, whereas DrawFrameRect draws it in red
// without a base. PaintMagnifierView uses type 5.
void TFORM_MAIN::DrawFrameSegments(HDC dc, int32_t left, int32_t unused, int32_t type, int32_t bottom,
                                   int32_t right, int32_t top)
{
    if (!usable(dc))
        return;
    if (type != 4)
        DrawFrameRect(dc, left, unused, BaseFrameType, bottom, right, top);

    QPen pen;
    switch (type) {
    case 1:
    case 3: pen = framePen(dc, colTmpRahmen, FramePenWidth); break;
    case 2: return;
    case 4: pen = framePen(dc, White, FramePenWidth); break;
    case 5: pen = framePen(dc, SegmentSignalColour, FramePenWidth); break;
    default: pen = framePen(dc, Black, FramePenWidth); break;
    }
    // Each side is a stroke and a cache entry of its own, with flat caps and no joins at the
    // corners. Together with the base frame, one call can take up to five entries.
    strokeSegment(dc, pen, QPoint(left, top), QPoint(left, bottom));
    strokeSegment(dc, pen, QPoint(left, bottom), QPoint(right, bottom));
    strokeSegment(dc, pen, QPoint(right, bottom), QPoint(right, top));
    strokeSegment(dc, pen, QPoint(right, top), QPoint(left, top));
}

// Outlines a rectangle in an annotation or palette colour. Mind the argument order: top, right,
// bottom come last here, while the two frame methods end with bottom, right, top. The unnamed
// argument has no effect.
void TFORM_MAIN::DrawColourRect(HDC dc, int32_t left, int32_t penWidth, int32_t, int32_t colourType, int32_t top,
                                int32_t right, int32_t bottom)
{
    if (!usable(dc))
        return;
    COLORREF colour = Black;
    int32_t width = penWidth;
    switch (colourType) {
    case 0: colour = colTextAnnotation; break;
    case 1: colour = PALETTEINDEX(253); break;
    case 2: colour = PALETTEINDEX(251); break;
    case 3: colour = PALETTEINDEX(252); break;
    // An unknown colour type gives a black line one pixel wide, whatever penWidth says.
    default: width = 1; break;
    }
    strokePolyline(dc, framePen(dc, colour, width),
                   QPolygon({QPoint(left, bottom), QPoint(left, top), QPoint(right, top), QPoint(right, bottom),
                             QPoint(left, bottom)}));
}

// ---- loading dots ------------------------------------------------------------------

void TFORM_MAIN::DrawLoadingDots(HDC dc)
{
    IViewerImageLoading* loader = Context.Loader.get();
    if (!usable(dc) || Store() == nullptr || loader == nullptr)
        return;
    QVIODServer* server = GetIODServer("DATA", "");
    if (server == nullptr || !server->bothConnected())
        return;
    const SerieBilder* record = Store()->HasSerieBilder(SeriesSlot);
    if (record == nullptr || !Store()->IsSeriesLoaded(SeriesSlot))
        return;

    for (int32_t j = 1; j <= record->ImageCount; ++j) {
        // Ten dots a row, spaced by their own diameter, with the first centre at (20, 20). Image
        // 10 lies at (110, 20), and image 11 starts the next row at (20, 30).
        const int32_t x = DotDiameter * ((j - 1) % DotsPerRow) + 20;
        const int32_t y = DotDiameter * ((j - 1) / DotsPerRow) + 20;
        // Stays null for an image that is not loaded. No file name is then looked up and no
        // request mark or active mark is read, so the dot is white unless the image object is in
        // memory.
        const DataChange* change =
            Store()->IsImageLoaded(SeriesSlot, j) ? Store()->HasDataChange(SeriesSlot, j) : nullptr;

        COLORREF colour = DotNothing;
        if (Store()->PeekHDO(SeriesSlot, j) != nullptr) {
            colour = DotInMemory;
        } else {
            // Asking whether the file has arrived also requests it when it
            // has not.
            bool received = false;
            const tagDATA* data = change != nullptr ? Store()->GetDATA(SeriesSlot, j) : nullptr;
            const TQVString name = data != nullptr ? TQVString(std::string(data->Name())) : TQVString();
            // A name starting with '#' is sent without that sign, in the request text
            // AppendExpectedSize fills in. Other names are asked for as they are, and only when
            // the database is in use.
            if (!name.empty() && name[0] == '#') {
                TQVString request;
                loader->AppendExpectedSize(SeriesSlot, j, name.substr(1), request);
                received = server->dataConnection->getFile(request, false) != nullptr;
            } else if (!name.empty() && UseDatabase) {
                received = server->dataConnection->getFile(name, false) != nullptr;
            }
            if (received)
                colour = DotReceived;
            else if (change != nullptr && change->Requested)
                colour = DotRequested;
        }
        // The large dot comes first, because the small red one for an active image is drawn on the
        // same centre and would otherwise be covered.
        DrawDot(dc, x, DotDiameter, colour, y);
        if (change != nullptr && change->ActiveImage)
            DrawDot(dc, x, ActiveDotDiameter, Red, y);
    }
}

// Draws a filled circle with a thin black edge around a centre point. Pen and brush of the surface
// are put back afterwards; the background mode stays transparent.
void TFORM_MAIN::DrawDot(HDC dc, int32_t centreX, int32_t diameter, COLORREF colour, int32_t centreY)
{
    if (!usable(dc))
        return;
    const QPen previousPen = dc->State.Pen;
    const QBrush previousBrush = dc->State.Brush;
    SelectSolidPen(dc, 1, Black);
    SelectSolidBrush(dc, colour);
    dc->State.BkMode = TRANSPARENT;
    // Integer division: a diameter of 10 gives a box from centre - 5 to centre + 5, while an odd
    // diameter loses one, so 5 gives the same box as 4.
    const int32_t half = diameter / 2;
    Ellipse(dc, centreX - half, centreY - half, centreX + half, centreY + half);
    dc->State.Pen = previousPen;
    dc->State.Brush = previousBrush;
}

// ---- texts ---------------------------------------------------------------------------

void TFORM_MAIN::DrawCentredMessage(HDC dc, int32_t tileWidth, const TQVString& text, int32_t referenceY)
{
    if (!usable(dc))
        return;
    // Name and size come from the screen overlay of the series' first image. Without one the name
    // stays empty and the size 0, and the font is created with these values.
    TQVString fontName;
    int32_t fontSize = 0;
    if (Store() != nullptr && Store()->IsImageLoaded(SeriesSlot, 1)) {
        if (const DataChange* first = Store()->HasDataChange(SeriesSlot, 1);
            first != nullptr && first->ScreenOverlay) {
            fontName = TQVString(first->ScreenOverlay->FontName);
            fontSize = first->ScreenOverlay->FontSize;
        }
    }
    // A negative height asks for a character height in pixels, converted from points: 12 points at
    // 96 pixels per inch give -16.
    const std::unique_ptr<GdiFont> font =
        CreateFont(-MulDiv(fontSize, ScreenPixelsPerInchY, 72), 0, 0, 0, 100, 0, 0, 0, ANSI_CHARSET,
                   OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, static_cast<uint32_t>(FontQuality),
                   DEFAULT_PITCH | FF_DONTCARE, fontName);
    // Declared after the font, so it is destroyed before it and the font is still alive while the
    // selection ends.
    const FontSelection selection(dc, font.get());
    dc->State.TextColor = White;
    dc->State.BkMode = TRANSPARENT;

    SIZE size;
    if (!GetTextExtentPoint32(dc, text, &size))
        return;
    // Centres the text on tileWidth / 2 and referenceY / 2. With a tile width of 500, a referenceY
    // of 300 and a text of 100 by 20, its top left is (200, 140).
    const int32_t x = tileWidth / 2 - size.cx / 2;
    const int32_t y = referenceY / 2 - size.cy / 2;

    // The text hangs from y (top alignment): its baseline lies one ascent
    // lower.
    const QFontMetrics metrics = dc->Device() != nullptr ? QFontMetrics(dc->State.Font, dc->Device())
                                                         : QFontMetrics(dc->State.Font);
    QPainter& painter = dc->Painter();
    painter.save();
    painter.setFont(dc->State.Font);
    painter.setPen(dc->ResolveColor(White));
    painter.drawText(QPoint(x, y + metrics.ascent()), QString::fromStdString(text));
    painter.restore();
}

// ---- series questions ------------------------------------------------------------------

void TFORM_MAIN::StepImageOrderList(int32_t series, int32_t, bool forward)
{
    if (Store() == nullptr || !Store()->IsImageLoaded(series, 1))
        return;
    SerieBilder* record = Store()->HasSerieBilder(series);
    const DataChange* first = Store()->HasDataChange(series, 1);
    if (record == nullptr || first == nullptr)
        return;
    // The candidates of the whole series are kept with image 1, whichever image is shown.
    const TTextList& list = first->ScoutCandidates;
    const TQVString current(record->ScoutImage);
    size_t index = list.size();
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i] == current) {
            index = i;
            break;
        }
    }
    // Leaves the choice alone when the current scout is not in the list. An empty list ends here
    // too, which keeps the modulo below from dividing by zero.
    if (index == list.size())
        return;
    // Wraps at both ends: in a list of three, forward from index 2 gives 0 and back from index 0
    // gives (0 + 3 - 1) % 3 = 2. Adding the size before subtracting keeps the unsigned index from
    // running below zero.
    const size_t next = forward ? (index + 1) % list.size() : (index + list.size() - 1) % list.size();
    int32_t value = 0;
    if (!parseInt(list[next], value)) {
        QV_LOG(QV_LOG_ERROR, "Scout image list of series " << series << " holds no number: \"" << list[next] << "\"");
        return;
    }
    record->ScoutImage = value;
}

// Takes a scout that turned out not to belong to the series off its list and selects a neighbour.
// PaintScoutThumbnail calls it in the middle of a paint and then returns true without copying the
// thumbnail; the next candidate is tried in the repaint posted at the end.
void TFORM_MAIN::DropScoutCandidate(int32_t series, int32_t number)
{
    if (Store() == nullptr || !Store()->IsImageLoaded(series, 1))
        return;
    SerieBilder* record = Store()->HasSerieBilder(series);
    DataChange* first = Store()->HasDataChange(series, 1);
    if (record == nullptr || first == nullptr)
        return;
    TTextList& list = first->ScoutCandidates;
    // A number the list does not hold selects its first entry, so stepping
    // through the candidates always comes to an end.
    size_t position = 0;
    if (const auto found = std::find(list.begin(), list.end(), TQVString(number)); found != list.end()) {
        // Taken before erase, which invalidates the iterator. The entry behind the removed one
        // moves into this position and becomes the next candidate.
        position = static_cast<size_t>(found - list.begin());
        list.erase(found);
    }
    if (list.empty()) {
        // -1 stands for no scout; PaintScoutThumbnail returns early on it, as it does when
        // ScoutInsetShown is false.
        record->ScoutImage = -1;
        ScoutInsetShown = false;
    } else {
        // Removing the last entry leaves the position one past the end, so it is pulled back. From
        // 3, 7, 9, dropping 7 selects 9, and dropping 9 selects 7.
        position = std::min(position, list.size() - 1);
        int32_t value = 0;
        if (parseInt(list[position], value))
            record->ScoutImage = value;
        else
            QV_LOG(QV_LOG_ERROR, "Scout image list of series " << series << " holds no number: \"" << list[position]
                                                                 << "\"");
    }
    ScoutRedrawFlag = true;
    // Repainted by a message: the paint that found the scout image foreign
    // still holds its surface.
    PostMessageA(Handle(), WM_USER + 1700, 0, 0);
}

// Judges the series in this window's slot by the modality in the header of its first image,
// ignoring case. Without a store, a loaded first image or a header the answer is false.
bool TFORM_MAIN::IsCTOrMRSeries()
{
    if (Store() == nullptr || !Store()->IsImageLoaded(SeriesSlot, 1))
        return false;
    const tagData* header = Store()->GetDataStruct(SeriesSlot, 1);
    if (header == nullptr)
        return false;
    // The length is bounded by the size of the field, so a modality that fills it without a
    // terminating zero is not read beyond its end.
    TQVString modality(std::string(header->Modality, strnlen(header->Modality, sizeof(header->Modality))));
    modality.toUpper();
    return modality == "MR" || modality == "CT";
}
