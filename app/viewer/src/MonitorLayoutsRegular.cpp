// The entry that changes a monitor's arrangement, the regular grid engine,
// the single-view toggle and what both engines share.

#include "MonitorLayouts.h"

#include "ControllerGlobals.h"
#include "LayoutMetrics.h"
#include "LayoutShellCalls.h"
#include "MonitorLayoutCalls.h"
#include "QVException.h"
#include "QVLog.h"
#include "SettingsGlobals.h"
#include "TApplication.h"
#include "TFORM_MAIN.h"
#include "TImage.h"
#include "TMonitorFormular.h"
#include "TNEWDATAFORM.h"
#include "TNEWPANELFORM.h"
#include "TPanel.h"

#include <QFont>
#include <QLabel>
#include <QPointer>

#include <algorithm>
#include <exception>

TQVString ViewportWarningText;

namespace {

// Keeps a layout from starting inside another (message processing inside the
// engines can reach SetMonitorLayout again).
bool LayoutRunning = false;

// The warning strip and label of the regular engine: made once and moved onto
// the monitor laid out last. Tracked so that a strip freed with its frame is
// made again.
QPointer<TImage> WarningStrip;
QPointer<QLabel> WarningLabel;

// Takes the colour apart from the low byte upwards: red, green, blue.
QColor FromColorRef(uint32_t colour)
{
    return QColor(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                  static_cast<int>((colour >> 16) & 0xFF));
}

void PlaceOnFrame(QWidget* widget, TMonitorFormular* frame)
{
    // Qt hides a widget when its parent changes, so callers must show it again afterwards; a
    // widget already on the frame is left alone.
    if (widget->parentWidget() != frame)
        widget->setParent(frame);
}

// Step 10 of the regular engine: the skin strip over the full width and the
// warning label in the band.
void ShowWarningStrip(TMonitorFormular* frame, const MonitorLayoutGeometry& g)
{
    // The QPointer turns null when the old frame is destroyed together with the strip, which leads
    // to a new one here.
    if (WarningStrip.isNull()) {
        WarningStrip = new TImage(frame);
        WarningStrip->Tag = -1000;
        WarningStrip->Stretch = false;
        WarningStrip->setToolTip(QString());
    }
    PlaceOnFrame(WarningStrip, frame);
    // The height follows the skin scale and is cut to whole pixels: a factor of 1.5 gives 30.
    const auto stripHeight = static_cast<int32_t>(20 * SkinScaleFactor());
    WarningStrip->setGeometry(0, 0, frame->width(), stripHeight);
    // A QImage with a zero side is null and cannot be filled, so a frame without width gets no new
    // picture. The fill matters because a new QImage holds undefined pixels.
    if (frame->width() > 0 && stripHeight > 0) {
        QImage picture(frame->width(), stripHeight, QImage::Format_RGB32);
        picture.fill(Qt::black);
        WarningStrip->SetPicture(std::move(picture));
    }
    PaintSkinHeader(WarningStrip);
    WarningStrip->show();
    WarningStrip->raise();
    // The strip is a picture drawn on the frame; a side panel placed into the
    // frame is a window of its own and stays over it.
    for (QObject* child : frame->children())
        if (auto* panel = dynamic_cast<TNEWPANELFORM*>(child); panel != nullptr && !panel->isWindow())
            panel->raise();

    if (WarningLabel.isNull()) {
        WarningLabel = new QLabel(frame);
        QFont font = WarningLabel->font();
        font.setPointSize(10);
        font.setBold(true);
        WarningLabel->setFont(font);
        QPalette colours = WarningLabel->palette();
        colours.setColor(QPalette::WindowText, Qt::red);
        WarningLabel->setPalette(colours);
        WarningLabel->setAutoFillBackground(false);
        WarningLabel->setAttribute(Qt::WA_TranslucentBackground);
        WarningLabel->setAlignment(Qt::AlignCenter);
    }
    PlaceOnFrame(WarningLabel, frame);
    if (!ViewportWarningText.empty())
        WarningLabel->setText(QString::fromStdString(ViewportWarningText));
    // With the menu band hidden the label starts at the very top, otherwise at the band's inset.
    const int32_t top = HideTopMenu ? 0 : g.T;
    // The label keeps about 200 pixels free on both sides. With Menu 1, W 1920 and L 199 it starts
    // at 399 and is 1321 wide, ending at 1720. On a narrow monitor the width would turn negative,
    // so it is held at 0.
    const int32_t left = g.Menu == 1 ? g.L + 200 : 201;
    WarningLabel->setGeometry(left, top, std::max(0, g.W - g.L - 400), g.B);
    WarningLabel->show();
    WarningLabel->raise();
}

} // namespace

// ---- shared helpers ----------------------------------------------------------

bool MonitorGeometryOf(int32_t monitor, MonitorLayoutGeometry& g)
{
    // The index must lie inside the table and below the number of monitors in use; the record
    // itself can still be null and is tested next.
    if (monitor < 0 || monitor >= MaxMonitors || monitor >= MonitorCount)
        return false;
    const MonitorRecord* record = MonitorTable[static_cast<size_t>(monitor)].get();
    if (record == nullptr)
        return false;
    g.T = HideTopMenu ? 1 : MenuBandHeight - 1;
    g.L = SidePanelAutoHide ? 1 : SidePanelWidth - 1;
    g.B = ViewportExtraStripHeight;
    g.W = record->Width;
    // Only H loses the caption height; RecordHeight below keeps the full value.
    g.H = record->Height - (MoveableMonitors ? 2 * (DefaultFontSize + 2) : 0);
    g.Menu = record->Menu;
    // The engine takes L off the width in either case, so when Menu is not 1 the space kept for
    // the side panel lies at the right.
    g.X = record->Menu == 1 ? g.L : 0;
    g.RecordWidth = record->Width;
    g.RecordHeight = record->Height;
    return true;
}

bool RegularLayoutGrid(int32_t code, int32_t& rows, int32_t& columns)
{
    // Codes 4 and 5 have no grid here; for them the caller must not use rows and columns.
    switch (code) {
    case 0: rows = 1; columns = 1; return true;
    case 1: rows = 1; columns = 2; return true;
    case 2: rows = 2; columns = 1; return true;
    case 3: rows = 2; columns = 2; return true;
    case 6: rows = 2; columns = 3; return true;
    case 7: rows = 3; columns = 2; return true;
    case 8: rows = 3; columns = 3; return true;
    case 9: rows = 2; columns = 4; return true;
    case 10: rows = 1; columns = 4; return true;
    default: return false;
    }
}

TMonitorFormular* MonitorFrameOf(int32_t monitor)
{
    // Negative numbers are ruled out before the cast, which would turn them into huge unsigned
    // values.
    if (monitor < 0 || static_cast<size_t>(monitor) >= MonitorFrames.size())
        return nullptr;
    return MonitorFrames[static_cast<size_t>(monitor)];
}

TFORM_MAIN* ViewerAt(int32_t monitor, int32_t index)
{
    // A null result is also possible for valid indexes, where the table holds no viewer, so
    // callers test it.
    if (monitor < 0 || static_cast<size_t>(monitor) >= ViewportGrid.size() || index < 0 ||
        static_cast<size_t>(index) >= ViewportsPerMonitor)
        return nullptr;
    return ViewportGrid[static_cast<size_t>(monitor)][static_cast<size_t>(index)];
}

bool ViewerVisible(const QWidget* viewer)
{
    // Tells whether the viewer itself was hidden, whatever the state of the frame around it.
    return viewer != nullptr && !viewer->isHidden();
}

TPanel* CreateSplitter(TMonitorFormular* frame, int32_t number, int32_t left, int32_t top, int32_t width,
                       int32_t height)
{
    auto* splitter = new TPanel(frame);   // owned by the frame until the next layout frees it
    // RemoveLayoutDecorations looks the splitters up by this name, so its form and the numbering
    // have to match there.
    splitter->setObjectName(QString::fromStdString("Splitter_" + TQVString(number)));
    splitter->SetSingleBorder(false);
    splitter->SetColor(FromColorRef(SplitterColour));
    splitter->setGeometry(left, top, width, height);
    splitter->show();
    return splitter;
}

void ShowLaidOutViewer(TFORM_MAIN* viewer, int32_t left, int32_t top, int32_t width, int32_t height,
                       bool alignImages)
{
    // FormShow reads these bounds, so they are set first; the scout flag likewise has to stand
    // before the tiles are repainted at the end.
    viewer->BoundsLeft = left;
    viewer->BoundsTop = top;
    viewer->BoundsWidth = width;
    viewer->BoundsHeight = height;
    if (viewer->PAN_IMG_BACK != nullptr)
        viewer->PAN_IMG_BACK->SetColor(FromColorRef(colViewportBack));
    viewer->FormShow();
    viewer->ScoutRedrawFlag = true;
    viewer->Show();
    if (alignImages)
        viewer->AlignSeriesImages();
    viewer->RepaintTiles(0, true);
}

void ProcessLayoutMessages()
{
    if (Application != nullptr)
        Application->ProcessMessages();
}

// ---- the entry ---------------------------------------------------------------

void TNEWDATAFORM::SetMonitorLayout(int32_t monitor, int32_t code)
{
    // A call that arrives while a layout is running is dropped, not queued, and leaves ForceLayout
    // for the running call to clear.
    if (LayoutRunning)
        return;
    LayoutRunning = true;
    // No exception may leave this block: the flags are reset after the handlers, and a
    // LayoutRunning left at true would make every later call return at once.
    try {
        // A negative monitor stands for the one of the active viewer; without an active viewer it
        // stays negative and nothing is laid out.
        if (monitor < 0) {
            if (TFORM_MAIN* active = GetActiveViewport())
                monitor = active->MonitorIndex;
        }
        if (monitor >= 0) {
            TopLoadSetMonitorLayout(monitor, code);
            // Codes 0 to 10 go to the regular engine, which refuses 4 and 5 with a warning; all
            // others go to the designed engine.
            if (code >= 0 && code <= 10)
                SetMonitorViewPortsSym(monitor, code);
            else
                SetMonitorViewPortsDesign(monitor, code);
        }
    } catch (const QVException& e) {
        QV_LOG(QV_LOG_ERROR, "SetMonitorLayout qv exception: " << e.what());
    } catch (const std::exception& e) {
        QV_LOG(QV_LOG_ERROR, "SetMonitorLayout bo exception: " << e.what());
    } catch (...) {
        QV_LOG(QV_LOG_ERROR, "SetMonitorLayout unknown exception");
    }
    // A forced re-layout is used up by the call that asked for it.
    ForceLayout = false;
    LayoutRunning = false;
}

// ---- decorations -----------------------------------------------------------

void TNEWDATAFORM::RemoveLayoutDecorations(int32_t monitor)
{
    TMonitorFormular* frame = MonitorFrameOf(monitor);
    if (frame == nullptr)
        return;
    // Counts up until a number is missing, so a gap would leave later splitters behind. A 2 x 3
    // grid has two vertical and one horizontal splitter, and the loop ends at Splitter_4.
    for (int32_t n = 1;; ++n) {
        const QString name = QString::fromStdString("Splitter_" + TQVString(n));
        QWidget* splitter = frame->findChild<QWidget*>(name, Qt::FindDirectChildrenOnly);
        if (splitter == nullptr)
            break;
        // An immediate delete takes the splitter out of the frame's children at once; a deferred
        // one would leave its name to clash with the splitters of the next layout.
        delete splitter;
    }
    if (QWidget* warning = frame->findChild<QWidget*>(QStringLiteral("BefundWarning"), Qt::FindDirectChildrenOnly))
        delete warning;
}

// ---- the regular engine ----------------------------------------------------

void TNEWDATAFORM::SetMonitorViewPortsSym(int32_t monitor, int32_t code)
{
    // Everything that can refuse the layout is tested before the first change, so a refused call
    // leaves the frame as it was. After that come the swap, the new code, hiding and cleanup, the
    // new viewers, the warning band and the selection.
    QV_LOG(QV_LOG_TRACE, "SetMonitorViewPortsSym (monitor:" << monitor << ", layout: " << code << ")");
    TMonitorFormular* frame = MonitorFrameOf(monitor);
    MonitorLayoutGeometry g;
    if (frame == nullptr || !MonitorGeometryOf(monitor, g)) {
        QV_LOG(QV_LOG_WARN, "SetMonitorViewPortsSym: monitor " << monitor << " is not in use");
        return;
    }
    // The frame's Tag holds the layout code now shown; asking for the same one again does nothing
    // unless ForceLayout is set.
    if (frame->Tag == code && !ForceLayout)
        return;
    int32_t rows = 0;
    int32_t columns = 0;
    if (!RegularLayoutGrid(code, rows, columns)) {
        QV_LOG(QV_LOG_WARN, "SetMonitorViewPortsSym: layout " << code << " has no arrangement; monitor " << monitor
                                                              << " keeps layout " << frame->Tag);
        return;
    }

    // Single view always shows the first viewer; entering it from another
    // selected viewer swaps the two, leaving it swaps them back.
    TFORM_MAIN* first = ViewerAt(monitor, 0);
    // Both branches compare the old code in Tag with the new one, so this has to run before Tag is
    // overwritten. The pair is cleared after swapping back, so that it cannot be swapped a second
    // time.
    if (frame->Tag == 0 && code != 0) {
        if (frame->SwapFirst != nullptr && frame->SwapSecond != nullptr)
            SwapViewports(frame->SwapFirst, frame->SwapSecond);
        frame->SwapFirst = nullptr;
        frame->SwapSecond = nullptr;
    } else if (frame->Tag != 0 && code == 0) {
        TFORM_MAIN* selected = GetActiveViewport();
        // A selected viewer on another monitor is left out, and no swap is needed when the first
        // viewer is already the selected one.
        if (selected != nullptr && first != nullptr && selected != first && selected->MonitorIndex == monitor) {
            frame->SwapFirst = first;
            frame->SwapSecond = selected;
            SwapViewports(first, selected);
        }
    }

    frame->Tag = code;
    // Single view is not remembered here, so ToggleMonitorLayout can return to the last layout
    // with several viewers: from 3 to 0 and back to 3.
    if (code != 0)
        frame->LastLayoutCode = code;
    ShowMonitorLayoutButtons(monitor, code);

    // All viewers are hidden first, since the new grid may need fewer: going from 3 x 3 to 2 x 2
    // leaves the last five hidden.
    for (size_t j = 0; j < ViewportsPerMonitor; ++j) {
        if (TFORM_MAIN* viewer = ViewerAt(monitor, static_cast<int32_t>(j)))
            viewer->Hide();
    }
    // The old splitters must go before new ones are made, because the numbering starts at 1 again.
    RemoveLayoutDecorations(monitor);

    if (code == 0) {
        // The viewer fills the whole area: with W 1920, H 1080, L 199, T 99 and B 18 it is 1721 x
        // 963 with its top at 117.
        if (first != nullptr)
            ShowLaidOutViewer(first, g.X, g.T + g.B, g.W - g.L, g.H - g.T - g.B, true);
    } else {
        // Whole-number division leaves the remainder unused at the right and bottom: 1721 pixels
        // in three columns give 573 each, with 2 left over.
        const int32_t cellWidth = (g.W - g.L) / columns;
        const int32_t cellHeight = (g.H - g.T - g.B) / rows;
        const int32_t x0 = g.Menu == 1 ? g.L : 1;
        // One counter runs through both loops, which keeps the splitter names free of gaps for
        // RemoveLayoutDecorations.
        int32_t number = 1;
        // Each viewer is one pixel narrower than its cell, and the splitter stands in that pixel.
        // With Menu 1, L 199 and cells of 573 the first viewer covers 199 to 770, the splitter is
        // at 771 and the next viewer starts at 772.
        for (int32_t k = 1; k < columns; ++k)
            CreateSplitter(frame, number++, k * cellWidth + x0 - 1, g.B + g.T, 1, g.H - g.T);
        // The same holds between rows: with T 99, B 18 and cells 481 high, the first row covers
        // 117 to 596 and the splitter lies at 597.
        for (int32_t k = 1; k < rows; ++k)
            CreateSplitter(frame, number++, x0, g.B + k * cellHeight + g.T - 1, g.W - g.L, 1);
        // Viewers fill the grid row by row: with three columns, j = 4 lands in row 2, column 2.
        // The second limit keeps j within the monitor's row of the viewer table.
        for (int32_t j = 0; j < rows * columns && j < static_cast<int32_t>(ViewportsPerMonitor); ++j) {
            TFORM_MAIN* viewer = ViewerAt(monitor, j);
            if (viewer == nullptr)
                continue;
            const int32_t row = j / columns + 1;
            const int32_t column = j % columns + 1;
            ShowLaidOutViewer(viewer, g.X + (column - 1) * cellWidth, g.B + (row - 1) * cellHeight + g.T,
                              cellWidth - 1, cellHeight - 1, true);
        }
    }

    // Comes after the viewers are shown, because the strip and label raise themselves above what
    // is already on the frame.
    if (g.B > 0)
        ShowWarningStrip(frame, g);

    // The first viewer has a place in every regular grid, single view included, so it can be
    // selected whatever the code.
    SelectViewport(first, nullptr, true, false);
}

// ---- the single-view toggle ------------------------------------------------

void TNEWDATAFORM::ToggleMonitorLayout(TFORM_MAIN* viewer)
{
    if (viewer == nullptr)
        return;
    const int32_t monitor = viewer->MonitorIndex;
    TMonitorFormular* frame = MonitorFrameOf(monitor);
    if (frame == nullptr)
        return;
    // From any other layout the toggle goes to single view; the regular engine notes the swap pair
    // and leaves LastLayoutCode as it is, which the way back relies on.
    if (frame->Tag != 0) {
        SetMonitorViewPortsSym(monitor, 0);
        return;
    }
    const int32_t target = frame->LastLayoutCode;
    // The designed codes have their own engine; the regular one refuses
    // codes without an arrangement.
    if (target < 12 || target > 15) {
        // No swap is needed here, since the regular engine undoes the pair itself when it leaves
        // single view.
        SetMonitorViewPortsSym(monitor, target);
        return;
    }
    // The designed engine knows no swap pair: give both viewers their own
    // content back and select the one that was selected before single view,
    // so that the designed layout does not carry the first viewer's series
    // into viewer 9.
    TFORM_MAIN* selectedBefore = frame->SwapSecond;
    if (frame->SwapFirst != nullptr && selectedBefore != nullptr) {
        SwapViewports(frame->SwapFirst, selectedBefore);
        // Cleared once undone; a pair left here would be swapped again the next time the regular
        // engine leaves single view.
        frame->SwapFirst = nullptr;
        frame->SwapSecond = nullptr;
    } else {
        // Without a complete pair nothing was swapped, so the designed engine gets null and
        // selects its first viewer.
        selectedBefore = nullptr;
    }
    // The selection is handed over through a global that is set just for this call; left standing,
    // it would steer the selection of later designed layouts too.
    DesignedLayoutSelection = selectedBefore;
    SetMonitorViewPortsDesign(monitor, target);
    DesignedLayoutSelection = nullptr;
}
