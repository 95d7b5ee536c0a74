// Scout lines on a tile: where the planes of the source image's series (the
// image last made active in any window) cut the tile's image, or on a print
// viewport the planes of the other print pages' images; and the refresh of
// the other windows when the active image of this one changed.

#include "TFORM_MAIN.h"

#include "GdiText.h"
#include "ImageStoreRecords.h"
#include "ImageStoreState.h"
#include "OverlayLayers.h"
#include "ScoutLineDrawing.h"
#include "SettingsGlobals.h"
#include "ShadowOffsets.h"
#include "ShadowText.h"
#include "TDataMan.h"
#include "TTimer.h"
#include "ViewerControllerCalls.h"
#include "ViewerStoreAccess.h"
#include "ViewerWindowGrid.h"

#include <QPainter>
#include <QPen>
#include <memory>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr COLORREF ScanShadowColour = 0;

// One line on a tile: the library's end points at the tile's zoom, moved
// to the image's origin in the tile.
void paintScoutLine(TFORM_MAIN& viewer, TFORM_MAIN::TilePaint& paint, int32_t series, int32_t image,
                    const ScoutLineArgs& args)
{
    // The lines are in pixels of the displayed image; its origin in the tile
    // is the unclipped paint rectangle's corner, also when the image reaches
    // beyond the tile.
    const ScoutLineSurface onTile{paint.Dc,        paint.Series, paint.Image, paint.LineWidth,
                                  static_cast<float>(paint.ZoomFactor), paint.Unclipped.left,
                                  paint.Unclipped.top};
    DrawScoutLineOn(viewer, onTile, series, image, args);
}

bool showsLines(const SerieBilder* record)
{
    return record != nullptr && (record->ScoutLinesAlways || record->ShowScoutLines);
}

// How far a label's shadow copies reach beyond its text.
constexpr int32_t LabelShadowReach = 2;

// A line's label stands at the line's start, each coordinate raised to 20
// where it lies close to or just beyond the top or left edge, so it stays
// whole.
QPoint scanLabelStart(int32_t x1, int32_t y1)
{
    if (x1 > -100 && x1 <= 20)
        x1 = 20;
    if (y1 > -100 && y1 <= 20)
        y1 = 20;
    return {x1, y1};
}

// The label written centred on its baseline at `at`, in the text
// annotation colour over its shadow copies.
void writeScanLabel(HDC dc, QPoint at, const TQVString& text, bool printViewport)
{
    const GdiState saved = dc->State;
    dc->State.TextAlign = TA_CENTER | TA_BASELINE;
    dc->State.BkMode = ActiveTextBackMode;
    dc->State.BkColor = ActiveColorSet[8];
    dc->State.TextColor = ScanShadowColour;
    ShadowTextOut(dc, at.x(), at.y(), text, ActiveColorSet[0], printViewport);
    dc->State = saved;
}

// The box a label written at `at` covers.
QRect scanLabelBox(HDC dc, QPoint at, const TQVString& text)
{
    const GdiState saved = dc->State;
    dc->State.TextAlign = TA_CENTER | TA_BASELINE;
    const QRect box = TextBox(dc, at.x(), at.y(), text);
    dc->State = saved;
    return box.adjusted(-LabelShadowReach, -LabelShadowReach, LabelShadowReach, LabelShadowReach);
}

// The label's place moved along its line towards the line's end, to the
// first point where its box, shadows included, keeps a blank's width off
// every text (the corner texts, the labels already placed) and lies inside
// the tile. None where its own place is clear or no point of the line is:
// the label then stays where it was.
std::optional<QPoint> scanLabelClearOfTexts(HDC dc, const TFORM_MAIN::ScanLineStroke& line, const QRect& tile,
                                            const std::vector<QRect>& texts)
{
    const QPoint start = scanLabelStart(line.X1, line.Y1);
    const GdiState saved = dc->State;
    dc->State.TextAlign = TA_CENTER | TA_BASELINE;
    const QRect box = TextBox(dc, start.x(), start.y(), line.Text);
    const QRect blank = TextBox(dc, 0, 0, " ");
    dc->State = saved;
    // A label right after a text reads as part of it ("ID: DEMO-0001" and
    // "1" as "DEMO-00011"): both shadows and a blank lie between them.
    const int32_t clearance = 2 * LabelShadowReach + std::max(1, blank.width());
    const QRect reach = box.adjusted(-clearance, -clearance, clearance, clearance);
    const auto clear = [&texts](const QRect& place) {
        return std::none_of(texts.begin(), texts.end(), [&](const QRect& text) { return text.intersects(place); });
    };
    if (box.isEmpty() || clear(reach))
        return std::nullopt;
    const double dx = line.X2 - start.x();
    const double dy = line.Y2 - start.y();
    const double length = std::hypot(dx, dy);
    for (int32_t step = 1; step <= static_cast<int32_t>(length); ++step) {
        const QPoint move(static_cast<int32_t>(std::lround(dx * step / length)),
                          static_cast<int32_t>(std::lround(dy * step / length)));
        if (tile.contains(box.translated(move)) && clear(reach.translated(move)))
            return start + move;
    }
    return std::nullopt;
}

} // namespace

void DrawScoutLineOn(TFORM_MAIN& viewer, const ScoutLineSurface& surface, int32_t series, int32_t image,
                     const ScoutLineArgs& args)
{
    ViewerPaintScratch* scratch = viewer.Context.Scratch;
    try {
        const TImagingEntries* entries = viewer.Store()->ImagingEntries();
        if (entries == nullptr || entries->P_AddScanLines == nullptr || scratch == nullptr)
            return;
        ScanlineParams& params = scratch->ScanlineParams;
        viewer.FillScanlineParams(params, args.WithSize, "", image, series, surface.Image, surface.Series);
        entries->P_AddScanLines(surface.Dc, &params, 0, 0, params.Target.HeaderValue, 0,
                                params.Source.SeriesNumber, params.Source.HeaderValue,
                                params.Source.InstanceNumber, args.LabelHeight, 8,
                                surface.LineWidth + (args.Active ? 1 : 0), 0, surface.Scale, surface.Scale,
                                &scratch->RotationState);
        const ScanlineBlock& s = params.Source;
        if (s.X1 == 0 && s.Y1 == 0 && s.X2 == 0 && s.Y2 == 0)
            return;   // no cut: the origin must not turn four zeros into a line
        viewer.DrawScanLine(surface.Dc, s.X1 + surface.Left, s.Y1 + surface.Top, s.X2 + surface.Left,
                            s.Y2 + surface.Top, viewer.ThumbnailFonts, viewer.PrintViewport, args.Label, args.Active,
                            TQVString(std::to_string(s.InstanceNumber)));
    } catch (...) {
        // A line the library cannot compute is left out; the tile's paint goes on.
    }
}

void SetScanLineLibraryColours(TDataMan* store, COLORREF text, COLORREF first, COLORREF second)
{
    if (const TImagingEntries* entries = store->ImagingEntries();
        entries != nullptr && entries->P_SetDefaultColors != nullptr)
        entries->P_SetDefaultColors(text, first, second);
}

void TFORM_MAIN::DrawScanLine(HDC dc, int32_t x1, int32_t y1, int32_t x2, int32_t y2, bool thumbnailFonts,
                              bool printViewport, bool label, bool highlight, const TQVString& text)
{
    if (dc == nullptr || !dc->IsValid())
        return;
    if ((x1 == 0 && y1 == 0 && x2 == 0 && y2 == 0) || (x1 == x2 && y1 == y2))
        return;
    if (RecordedScanLines != nullptr) {
        RecordedScanLines->push_back(
            ScanLineStroke{x1, y1, x2, y2, thumbnailFonts, printViewport, label, highlight, text, std::nullopt});
        return;
    }
    int32_t width = highlight ? ScanlineWidthActive : ScanlineWidthInactive;
    if (printViewport)
        width = PrintLineWidth;
    else if (thumbnailFonts)
        width = 1;
    const COLORREF colour = highlight ? ActiveColorSet[1] : ActiveColorSet[2];
    const bool shadow = highlight ? ScanlineActiveShadow : ScanlineInactiveShadow;
    const int32_t copies = ShadowCopyCount(printViewport);

    QPainter& painter = dc->Painter();
    const auto stroke = [&](COLORREF c, int32_t dx, int32_t dy) {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing, AntiAliasedScanline && !printViewport);
        QPen pen(dc->ResolveColor(c));
        pen.setWidth(std::max(1, width));
        pen.setJoinStyle(Qt::RoundJoin);
        painter.setPen(pen);
        painter.drawLine(x1 + dx, y1 + dy, x2 + dx, y2 + dy);
        painter.restore();
    };
    if (shadow) {
        for (int32_t i = 0; i < copies; ++i) {
            int32_t dx = 0;
            int32_t dy = 0;
            GetShadowOffset(i, dx, dy);
            stroke(ScanShadowColour, dx, dy);
        }
    }
    stroke(colour, 0, 0);

    if (label)
        writeScanLabel(dc, scanLabelStart(x1, y1), text, printViewport);
}

void TFORM_MAIN::DrawScanLines(HDC dc, const std::vector<ScanLineStroke>& strokes)
{
    if (strokes.empty() || dc == nullptr || !dc->IsValid())
        return;
    const auto draw = [&](HDC surface) {
        for (const ScanLineStroke& l : strokes) {
            DrawScanLine(surface, l.X1, l.Y1, l.X2, l.Y2, l.ThumbnailFonts, l.PrintViewport,
                         l.Label && !l.LabelAt, l.Highlight, l.Text);
            if (l.Label && l.LabelAt)
                writeScanLabel(surface, *l.LabelAt, l.Text, l.PrintViewport);
        }
    };
    if (!KeepOverlayPictures) {
        draw(dc);
        return;
    }
    if (KeptOverlays == nullptr)
        KeptOverlays = std::make_shared<OverlayLayers>();
    // The lines, and the settings and colours DrawScanLine draws them with.
    const auto colour = [&](COLORREF c) { return std::to_string(dc->ResolveColor(c).rgba()); };
    const int32_t dpi = dc->Device() != nullptr ? dc->Device()->logicalDpiY() : 0;
    std::string key = "scout\x1f" + std::to_string(ScanlineWidthActive) + ',' + std::to_string(ScanlineWidthInactive) +
                      ',' + std::to_string(PrintLineWidth) + ',' + std::to_string(ScanlineActiveShadow) + ',' +
                      std::to_string(ScanlineInactiveShadow) + ',' + std::to_string(AntiAliasedScanline) + ',' +
                      std::to_string(ActiveTextBackMode) + ',' + colour(ActiveColorSet[0]) + ',' +
                      colour(ActiveColorSet[1]) + ',' + colour(ActiveColorSet[2]) + ',' + colour(ActiveColorSet[8]) +
                      ',' + std::to_string(dpi) + '\x1f' + KeptOverlays->FontKey(dc->State.Font);
    for (const ScanLineStroke& l : strokes)
        key += '\x1e' + std::to_string(l.X1) + ',' + std::to_string(l.Y1) + ',' + std::to_string(l.X2) + ',' +
               std::to_string(l.Y2) + ',' + std::to_string(l.ThumbnailFonts) + std::to_string(l.PrintViewport) +
               std::to_string(l.Label) + std::to_string(l.Highlight) + ',' + l.Text +
               (l.LabelAt ? ',' + std::to_string(l.LabelAt->x()) + ',' + std::to_string(l.LabelAt->y()) : "");
    KeptOverlays->Draw(dc, key, draw);
}

void TFORM_MAIN::PaintTileScoutLines(TilePaint& paint)
{
    if (Store() == nullptr || Context.Scratch == nullptr)
        return;
    const int32_t S = LastActiveSeries;
    const int32_t i0 = LastActiveImage;
    const int32_t s = paint.Series;
    const int32_t t = paint.Image;
    const SerieBilder* tileSeries = Store()->HasSerieBilder(s);
    if (tileSeries == nullptr)
        return;
    if (!tileSeries->ScoutLinesAlways && !(tileSeries->ShowScoutLines && !(s == S && t == i0)))
        return;
    if (!ImageInStore(Store(), S, i0))
        return;
    const bool same = FrameOfRefStrict ? IsSameFrameOfReference(S, i0, t, s) : IsSameStudy(S, i0, t, s);
    GetRotationState(Context.Scratch->RotationState, s, t);
    const int32_t F = ScanLineFontHeight;
    const bool printing = ThumbnailFonts || PrintViewport;

    const DataChange* sourceChange = Store()->HasDataChange(S, i0);
    DataChange* tileChange = Store()->HasDataChange(s, t);
    if (same && s != S && !printing && SeriesInStore(Store(), S) && sourceChange != nullptr &&
        tileChange != nullptr && sourceChange->PixelSpacing != 0.0f && tileChange->PixelSpacing != 0.0f) {
        if (!SharesFrameOfReference(S, i0, t, s))
            paint.FrameOfReferenceMismatch = true;
        // The lines are gathered, then drawn together.
        std::vector<ScanLineStroke> strokes;
        struct Recording {
            TFORM_MAIN& window;
            ~Recording() { window.RecordedScanLines = nullptr; }
        } recording{*this};
        RecordedScanLines = &strokes;
        const int32_t last = FindLastCrossingImage(S, s, t);
        const int32_t first = FindFirstCrossingImage(S, s, t);
        const SerieBilder* source = Store()->HasSerieBilder(S);
        if (source != nullptr && source->ShowAllScoutLines) {
            const int32_t n = source->ImageCount;
            const int32_t step = ScoutLineStep(n);
            for (int32_t i = 1; i <= n; ++i) {
                if (i % step != 0 || i == first || i == last || i == i0 || !IsScoutCandidate(S, i, t, s))
                    continue;
                SetScanLineLibraryColours(Store(), ActiveColorSet[0], ActiveColorSet[2], ActiveColorSet[1]);
                paintScoutLine(*this, paint, S, i, {false, false, false, F});
            }
        }
        if (first != -1 && first != i0)
            paintScoutLine(*this, paint, S, first, {true, true, false, F});
        if (last != -1 && last != i0)
            paintScoutLine(*this, paint, S, last, {true, true, false, F});
        SetScanLineLibraryColours(Store(), ActiveColorSet[0], ActiveColorSet[1], ActiveColorSet[2]);
        if (IsScoutCandidate(S, i0, t, s))
            paintScoutLine(*this, paint, S, i0, {true, true, true, F + 4});
        RecordedScanLines = nullptr;
        // The corner texts were written before the lines: a label that
        // would cover one moves along its line. So does one that would
        // cover another line's label (the lines of near slices lie close):
        // the active line's label keeps its place first, as it is drawn
        // last, then the first and the last line's.
        const QRect tile(0, 0, paint.W, paint.H);
        std::vector<QRect> taken = paint.OverlayTextBoxes;
        for (auto line = strokes.rbegin(); line != strokes.rend(); ++line) {
            if (!line->Label)
                continue;
            line->LabelAt = scanLabelClearOfTexts(paint.Dc, *line, tile, taken);
            taken.push_back(
                scanLabelBox(paint.Dc, line->LabelAt.value_or(scanLabelStart(line->X1, line->Y1)), line->Text));
        }
        DrawScanLines(paint.Dc, strokes);
        tileChange->ScoutLinesDrawn = true;
        return;
    }

    // Print pages: the planes of the other print viewports' images.
    if (!printing)
        return;
    std::vector<TFORM_MAIN*> viewers;
    const bool templateLayout = ViewerUpCalls.PrintTemplateLayout && ViewerUpCalls.PrintTemplateLayout();
    IViewerController* controller = ViewerController();
    if ((controller == nullptr || !controller->PrintPageViewers(templateLayout, viewers)) &&
        ViewerUpCalls.ShownPrintPageViewers)
        viewers = ViewerUpCalls.ShownPrintPageViewers();
    for (auto it = viewers.rbegin(); it != viewers.rend(); ++it) {
        TFORM_MAIN* other = *it;
        if (other == nullptr || other->SeriesSlot == 999 || other->SeriesSlot == s)
            continue;
        const int32_t series = other->SeriesSlot;
        const SerieBilder* record = Store()->HasSerieBilder(series);
        if (record == nullptr || showsLines(record) || !IsSameFrameOfReference(series, 1, 1, s))
            continue;
        for (int32_t i = 1; i <= record->ImageCount; ++i) {
            if (IsScoutCandidate(series, i, t, s))
                paintScoutLine(*this, paint, series, i, {true, false, false, F + 4});
        }
    }
}

void TFORM_MAIN::PaintScoutLineRefresh(TilePaint& paint)
{
    const std::shared_ptr<ViewerWindowGrid> grid = Context.Grid.lock();
    if (!paint.RefreshScoutLines || ThumbnailFonts || PrintViewport)
        return;
    // Scrolling keeps the other windows' lines moving; other drags do not.
    if (MagnifierDrag || PanDrag || WindowDrag || ViewportDrag || Cursor3DDrag || ZoomDrag || EdgeDrag)
        return;
    if (grid == nullptr || grid->GetActiveViewport() != this)
        return;
    if (ScoutRedrawAsynchrone) {
        ScoutRedrawTimer->SetEnabled(true);
        return;
    }
    std::vector<TFORM_MAIN*> repainted;
    if (RefreshScoutLinesCall)
        RefreshScoutLinesCall(paint.Series, &repainted);
    else
        grid->RefreshScoutLines(paint.Series, &repainted);
}
