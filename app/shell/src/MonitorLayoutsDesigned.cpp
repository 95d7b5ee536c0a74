// The designed layouts (the reconstruction views) of the viewers 9 to 12,
// the exchange of two viewers and the marks of the layout buttons.

#include "MonitorLayoutEngines.h"

#include "MonitorLayouts.h"

#include "ControllerGlobals.h"
#include "LayoutShellCalls.h"
#include "MonitorLayoutCalls.h"
#include "QVLog.h"
#include "TElScrollBar.h"
#include "TFORM_MAIN.h"
#include "TMonitorFormular.h"
#include "ViewerWindowGrid.h"
#include "TPanel.h"

#include <QFont>
#include <QLabel>

#include <algorithm>
#include <array>
#include <utility>

namespace {

constexpr int32_t FirstDesignedViewer = 9;
constexpr int32_t LastDesignedViewer = 12;

struct Box {
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Width = 0;
    int32_t Height = 0;
};

// One viewer of a designed layout and the splitter made right after it
// (Number 0: none).
struct DesignedPlace {
    Box Viewer;
    // A negative number leaves the viewer itself out of the layout, so it is hidden. The positive
    // numbers of one table must run from 1 without a gap, because RemoveLayoutDecorations counts
    // upwards and stops at the first missing one; their order within the table is free.
    int32_t SplitterNumber = 0;
    Box Splitter;
};

using DesignedTable = std::array<DesignedPlace, 4>;   // viewers 9 to 12

// The places of the viewers 9 to 12 for a designed code (12 to 15, already
// turned for the monitor's orientation); false for any other code. Lefts are
// relative to the viewport area (X is added by the caller).
bool DesignedPlaces(int32_t code, const MonitorLayoutGeometry& g, DesignedTable& t)
{
    const int32_t T = g.T;
    const int32_t L = g.L;
    const int32_t B = g.B;
    const int32_t W = g.W;
    const int32_t H = g.H;
    // Half the height between the top T and the bottom band B. With W 1920, H 1080, L 320, T 60
    // and B 20 this gives hh 500, hw 800, qh 490, tw 533, bh 467 and th 333; the divisions drop
    // the remainder.
    const int32_t hh = (H - T - B) / 2;
    const int32_t hw = (W - L) / 2;
    const int32_t qh = (H - T) / 2 - B;
    const int32_t tw = (W - L) / 3;
    const int32_t bh = H - T - B - tw;
    const int32_t th = (H - T - B) / 3;
    const int32_t rawWidth = g.RecordWidth;
    const int32_t rawHeight = g.RecordHeight;
    switch (code) {
    case 12:
        // Two squares stand one above the other at the right edge and viewer 10 fills the rest.
        // With the numbers above the squares are 500 wide and start at 1100, the lower one at top
        // 560.
        t[0] = {{W - L - hh, T, hh, hh}, 0, {}};
        t[1] = {{0, T, W - L - hh, H - T - B}, 1, {W - L - hh, T, 1, rawHeight - T}};
        t[2] = {{W - L - hh, T + hh, hh, hh}, 2, {W - L - hh, T + hh, hh, 1}};
        t[3] = {{}, -1, {}};   // viewer 12 is not part of the layout
        return true;
    case 13:
        t[0] = {{0, T, hw, qh}, 0, {}};
        t[1] = {{hw, T, hw, qh}, 1, {0, T + qh, rawWidth - L, 1}};
        t[2] = {{0, T + qh, hw, qh}, 2, {hw, T, 1, rawHeight + T}};
        t[3] = {{hw, T + qh, hw, qh}, 0, {}};
        return true;
    case 14:
        // Three squares stand side by side at the bottom and viewer 12 takes the full width above
        // them. With the numbers above their top is 60 + 467 = 527 and they end at 1060, just over
        // the band.
        t[0] = {{0, T + bh, tw, tw}, 0, {}};
        t[1] = {{tw, T + bh, tw, tw}, 1, {tw, T + bh, 1, tw}};
        t[2] = {{2 * tw, T + bh, tw, tw}, 2, {2 * tw, T + bh, 1, tw}};
        t[3] = {{0, T, W - L, bh}, 3, {0, T + bh, rawWidth - L, 1}};
        return true;
    case 15:
        // The upright counterpart of code 14: three squares of side th form a column at the right,
        // and viewer 12 takes the remaining width, 1600 - 333 = 1267 in the example.
        t[0] = {{W - L - th, T, th, th}, 0, {}};
        t[1] = {{W - L - th, T + th, th, th}, 3, {W - L - th, T + 2 * th, th, 1}};
        t[2] = {{W - L - th, T + 2 * th, th, th}, 2, {W - L - th, T + th, th, 1}};
        t[3] = {{0, T, W - L - th, H - T - B}, 1, {W - L - th, T, 1, rawHeight - T}};
        return true;
    default:
        return false;
    }
}

// Step 8: the warning panel at the bottom of the frame.
void ShowWarningPanel(TMonitorFormular* frame, const MonitorLayoutGeometry& g)
{
    auto* panel = new TPanel(frame);   // owned by the frame until the next layout frees it
    // RemoveLayoutDecorations finds the panel by this name among the frame's direct children. With
    // another name or parent, each new layout would add a panel over the old one.
    panel->setObjectName(QStringLiteral("BefundWarning"));
    panel->SetSingleBorder(false);
    panel->SetColor(Qt::black);
    panel->setGeometry(g.Menu == 1 ? g.L : 1, frame->height() - g.B, g.W - g.L, g.B);
    auto* text = new QLabel(panel);
    QFont font = text->font();
    font.setPointSize(10);
    font.setBold(true);
    text->setFont(font);
    QPalette colours = text->palette();
    colours.setColor(QPalette::WindowText, Qt::red);
    text->setPalette(colours);
    text->setAlignment(Qt::AlignCenter);
    text->setGeometry(0, 0, panel->width(), panel->height());
    if (!ViewportWarningText.empty())
        text->setText(QString::fromStdString(ViewportWarningText));
    panel->show();
}

bool IsDesignedSetViewer(const ViewerTable& viewers, int32_t monitor, const TFORM_MAIN* viewer, int32_t first,
                         int32_t last)
{
    for (int32_t j = first; j <= last; ++j) {
        // ViewerAt can return null for an empty place, so without the null test a missing viewer
        // would count as a member of the set.
        if (viewer != nullptr && ViewerAt(viewers, monitor, j) == viewer)
            return true;
    }
    return false;
}

} // namespace

// Lays out viewers 9 to 12 from the table of DesignedPlaces, hides the others and hands the
// selected series to viewer 9. SetMonitorLayout comes here for codes outside 0 to 10, and
// ToggleMonitorLayout when it returns from single view.
void MonitorLayoutEngines::SetMonitorViewPortsDesign(int32_t monitor, int32_t code)
{
    QV_LOG(QV_LOG_TRACE, "SetMonitorViewPortsDesign (monitor:" << monitor << ", layout: " << code << ")");
    TMonitorFormular* frame = MonitorFrameOf(monitor);
    MonitorLayoutGeometry g;
    if (frame == nullptr || !MonitorGeometryOf(monitor, g)) {
        QV_LOG(QV_LOG_WARN, "SetMonitorViewPortsDesign: monitor " << monitor << " is not in use");
        return;
    }
    // The Tag holds the code now shown, so a repeated request ends here. ForceLayout lets the same
    // code through, for instance after a resize; it is reset by SetMonitorLayout, not here.
    if (frame->Tag == code && !ForceLayout)
        return;
    frame->Tag = code;
    // Single view, code 0, is not remembered, so that ToggleMonitorLayout still finds the layout
    // to go back to.
    if (code != 0)
        frame->LastLayoutCode = code;
    ShowMonitorLayoutButtons(monitor, code);

    // The viewer that carries the selection into the layout.
    TFORM_MAIN* carrier =
        DesignedLayoutSelection != nullptr ? DesignedLayoutSelection : m_grid.GetActiveViewport();
    // A selection on another monitor must not bring its series over here; the first viewer of this
    // monitor stands in for it.
    if (carrier == nullptr || carrier->MonitorIndex != monitor)
        carrier = ViewerAt(m_context.Viewers, monitor, 0);
    // If the selection already lies in viewers 9 to 15, viewer 9 becomes the carrier. The test in
    // the loop below then copies nothing, and viewer 9 keeps the series it has.
    if (IsDesignedSetViewer(m_context.Viewers, monitor, carrier, FirstDesignedViewer, 15))
        carrier = ViewerAt(m_context.Viewers, monitor, FirstDesignedViewer);

    RemoveLayoutDecorations(monitor);

    // The frame keeps the requested code; the drawing follows the monitor.
    int32_t drawn = code;
    // On an upright record of 1080 x 1920, code 15 is drawn as 14, with the squares in a row; on a
    // wide or square one, 14 is drawn as 15. The Tag still holds the requested code, so the
    // comparison at the start keeps working.
    if (g.RecordHeight > g.RecordWidth) {
        if (code == 15)
            drawn = 14;
    } else if (code == 14) {
        drawn = 15;
    }

    DesignedTable places;
    if (DesignedPlaces(drawn, g, places)) {
        for (int32_t j = 0; j < static_cast<int32_t>(ViewportsPerMonitor); ++j) {
            TFORM_MAIN* viewer = ViewerAt(m_context.Viewers, monitor, j);
            if (viewer == nullptr)
                continue;
            // The range test comes first and keeps the index j - 9 within 0 to 3. For code 12,
            // viewer 12 passes the range but fails on its number -1 and is hidden like the rest.
            const bool inSet = j >= FirstDesignedViewer && j <= LastDesignedViewer &&
                               places[static_cast<size_t>(j - FirstDesignedViewer)].SplitterNumber >= 0;
            if (!inSet) {
                viewer->Hide();
                continue;
            }
            const DesignedPlace& place = places[static_cast<size_t>(j - FirstDesignedViewer)];
            ShowLaidOutViewer(viewer, place.Viewer.Left + g.X, place.Viewer.Top, place.Viewer.Width,
                              place.Viewer.Height, false);
            if (place.SplitterNumber > 0)
                CreateSplitter(frame, place.SplitterNumber, place.Splitter.Left + g.X, place.Splitter.Top,
                               place.Splitter.Width, place.Splitter.Height);
            if (j == FirstDesignedViewer) {
                if (carrier != nullptr &&
                    !IsDesignedSetViewer(m_context.Viewers, monitor, carrier, FirstDesignedViewer, 15)) {
                    // Only the slot number is copied; the carrier keeps its own, so both viewers
                    // then refer to the same series.
                    viewer->SeriesSlot = carrier->SeriesSlot;
                    viewer->FreePaintDC();
                    viewer->UpdateScrollRange();
                    // It was laid out with its old slot: show the series it took over.
                    viewer->RepaintTiles(0, true);
                }
                m_grid.SelectViewport(viewer, nullptr, true, true);
            }
        }
    } else {
        QV_LOG(QV_LOG_WARN, "SetMonitorViewPortsDesign: layout " << code << " has no arrangement; the viewers of monitor "
                                                                 << monitor << " stay as they are");
    }

    if (g.B > 0)
        ShowWarningPanel(frame, g);
}

// Exchanges series, tile arrangement and scroll position of two viewers, while the windows stay
// where they are. A second call with the same pair undoes the first, which is how the regular
// engine and ToggleMonitorLayout restore the content when single view is left.
void MonitorLayoutEngines::SwapViewports(TFORM_MAIN* a, TFORM_MAIN* b)
{
    if (a == nullptr || b == nullptr || a == b)
        return;
    std::swap(a->SeriesSlot, b->SeriesSlot);
    if (a->TileLayoutCode != b->TileLayoutCode) {
        std::swap(a->TileLayoutCode, b->TileLayoutCode);
        a->LayoutTiles(a->TileLayoutCode);
        b->LayoutTiles(b->TileLayoutCode);
    }
    // Both positions are read before either range is recomputed. If a stood at 12 and b at 3, b
    // ends at 12 and a at 3, each series keeping its place.
    const int32_t positionA = a->ScrollBar1 != nullptr ? a->ScrollBar1->Position() : 0;
    const int32_t positionB = b->ScrollBar1 != nullptr ? b->ScrollBar1->Position() : 0;
    b->UpdateScrollRange();
    // The position follows the new range, since the old range belonged to the other series and may
    // not contain it.
    if (b->ScrollBar1 != nullptr)
        b->ScrollBar1->SetPosition(positionA);
    a->UpdateScrollRange();
    if (a->ScrollBar1 != nullptr)
        a->ScrollBar1->SetPosition(positionB);
    a->FreePaintDC();
    b->FreePaintDC();
    a->ScoutRedrawFlag = true;
    b->ScoutRedrawFlag = true;
}

void MonitorLayoutEngines::ShowMonitorLayoutButtons(int32_t monitor, int32_t code)
{
    MarkMonitorLayoutButtons(monitor, code);
}
