// The entry that changes a monitor's arrangement, the regular grid engine
// and the single-view toggle.

#include "MonitorLayoutEngines.h"

#include "MonitorLayouts.h"

#include "ControllerGlobals.h"
#include "LayoutShellCalls.h"
#include "MonitorLayoutCalls.h"
#include "ProgramContext.h"
#include "QVException.h"
#include "QVLog.h"
#include "SettingsGlobals.h"
#include "TFORM_MAIN.h"
#include "TImage.h"
#include "TMonitorFormular.h"
#include "ViewerWindowGrid.h"
#include "TNEWPANELFORM.h"
#include "TPanel.h"

#include <QFont>
#include <QLabel>
#include <QPointer>

#include <algorithm>
#include <exception>

namespace {

// Keeps a layout from starting inside another (message processing inside the
// engines can reach SetMonitorLayout again).
bool LayoutRunning = false;

// The warning strip and label of the regular engine: made once and moved onto
// the monitor laid out last. Tracked so that a strip freed with its frame is
// made again.
QPointer<TImage> WarningStrip;
QPointer<QLabel> WarningLabel;

void PlaceOnFrame(QWidget* widget, TMonitorFormular* frame)
{
    if (widget->parentWidget() != frame)
        widget->setParent(frame);
}

// Step 10 of the regular engine: the skin strip over the full width and the
// warning label in the band.
void ShowWarningStrip(TMonitorFormular* frame, const MonitorLayoutGeometry& g)
{
    if (WarningStrip.isNull()) {
        WarningStrip = new TImage(frame);
        WarningStrip->Tag = -1000;
        WarningStrip->Stretch = false;
        WarningStrip->setToolTip(QString());
    }
    PlaceOnFrame(WarningStrip, frame);
    const auto stripHeight = static_cast<int32_t>(20 * SkinScaleFactor());
    WarningStrip->setGeometry(0, 0, frame->width(), stripHeight);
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
    const int32_t top = HideTopMenu ? 0 : g.T;
    const int32_t left = g.Menu == 1 ? g.L + 200 : 201;
    WarningLabel->setGeometry(left, top, std::max(0, g.W - g.L - 400), g.B);
    WarningLabel->show();
    WarningLabel->raise();
}

} // namespace

MonitorLayoutEngines::MonitorLayoutEngines(ProgramContext& context, ViewerWindowGrid& grid,
                                           std::function<void(int32_t slot)> releaseSeries)
    : m_context(context), m_grid(grid), m_releaseSeries(std::move(releaseSeries))
{
}

// ---- the entry ---------------------------------------------------------------

void MonitorLayoutEngines::SetMonitorLayout(int32_t monitor, int32_t code)
{
    if (LayoutRunning)
        return;
    LayoutRunning = true;
    try {
        if (monitor < 0) {
            if (TFORM_MAIN* active = m_grid.GetActiveViewport())
                monitor = active->MonitorIndex;
        }
        if (monitor >= 0) {
            TopLoadSetMonitorLayout(monitor, code);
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

void MonitorLayoutEngines::RemoveLayoutDecorations(int32_t monitor)
{
    TMonitorFormular* frame = MonitorFrameOf(monitor);
    if (frame == nullptr)
        return;
    for (int32_t n = 1;; ++n) {
        const QString name = QString::fromStdString("Splitter_" + TQVString(n));
        QWidget* splitter = frame->findChild<QWidget*>(name, Qt::FindDirectChildrenOnly);
        if (splitter == nullptr)
            break;
        delete splitter;
    }
    if (QWidget* warning = frame->findChild<QWidget*>(QStringLiteral("BefundWarning"), Qt::FindDirectChildrenOnly))
        delete warning;
}

// ---- the regular engine ----------------------------------------------------

void MonitorLayoutEngines::SetMonitorViewPortsSym(int32_t monitor, int32_t code)
{
    QV_LOG(QV_LOG_TRACE, "SetMonitorViewPortsSym (monitor:" << monitor << ", layout: " << code << ")");
    TMonitorFormular* frame = MonitorFrameOf(monitor);
    MonitorLayoutGeometry g;
    if (frame == nullptr || !MonitorGeometryOf(monitor, g)) {
        QV_LOG(QV_LOG_WARN, "SetMonitorViewPortsSym: monitor " << monitor << " is not in use");
        return;
    }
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
    TFORM_MAIN* first = ViewerAt(m_context.Viewers, monitor, 0);
    if (frame->Tag == 0 && code != 0) {
        if (frame->SwapFirst != nullptr && frame->SwapSecond != nullptr)
            SwapViewports(frame->SwapFirst, frame->SwapSecond);
        frame->SwapFirst = nullptr;
        frame->SwapSecond = nullptr;
    } else if (frame->Tag != 0 && code == 0) {
        TFORM_MAIN* selected = m_grid.GetActiveViewport();
        if (selected != nullptr && first != nullptr && selected != first && selected->MonitorIndex == monitor) {
            frame->SwapFirst = first;
            frame->SwapSecond = selected;
            SwapViewports(first, selected);
        }
    }

    frame->Tag = code;
    if (code != 0)
        frame->LastLayoutCode = code;
    ShowMonitorLayoutButtons(monitor, code);

    for (size_t j = 0; j < ViewportsPerMonitor; ++j) {
        if (TFORM_MAIN* viewer = ViewerAt(m_context.Viewers, monitor, static_cast<int32_t>(j)))
            viewer->Hide();
    }
    RemoveLayoutDecorations(monitor);

    if (code == 0) {
        if (first != nullptr)
            ShowLaidOutViewer(first, g.X, g.T + g.B, g.W - g.L, g.H - g.T - g.B, true);
    } else {
        const int32_t cellWidth = (g.W - g.L) / columns;
        const int32_t cellHeight = (g.H - g.T - g.B) / rows;
        const int32_t x0 = g.Menu == 1 ? g.L : 1;
        int32_t number = 1;
        for (int32_t k = 1; k < columns; ++k)
            CreateSplitter(frame, number++, k * cellWidth + x0 - 1, g.B + g.T, 1, g.H - g.T);
        for (int32_t k = 1; k < rows; ++k)
            CreateSplitter(frame, number++, x0, g.B + k * cellHeight + g.T - 1, g.W - g.L, 1);
        for (int32_t j = 0; j < rows * columns && j < static_cast<int32_t>(ViewportsPerMonitor); ++j) {
            TFORM_MAIN* viewer = ViewerAt(m_context.Viewers, monitor, j);
            if (viewer == nullptr)
                continue;
            const int32_t row = j / columns + 1;
            const int32_t column = j % columns + 1;
            ShowLaidOutViewer(viewer, g.X + (column - 1) * cellWidth, g.B + (row - 1) * cellHeight + g.T,
                              cellWidth - 1, cellHeight - 1, true);
        }
    }

    if (g.B > 0)
        ShowWarningStrip(frame, g);

    m_grid.SelectViewport(first, nullptr, true, false);
}

// ---- the single-view toggle ------------------------------------------------

void MonitorLayoutEngines::ToggleMonitorLayout(TFORM_MAIN* viewer)
{
    if (viewer == nullptr)
        return;
    const int32_t monitor = viewer->MonitorIndex;
    TMonitorFormular* frame = MonitorFrameOf(monitor);
    if (frame == nullptr)
        return;
    if (frame->Tag != 0) {
        SetMonitorViewPortsSym(monitor, 0);
        return;
    }
    const int32_t target = frame->LastLayoutCode;
    // The designed codes have their own engine; the regular one refuses
    // codes without an arrangement.
    if (target < 12 || target > 15) {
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
        frame->SwapFirst = nullptr;
        frame->SwapSecond = nullptr;
    } else {
        selectedBefore = nullptr;
    }
    DesignedLayoutSelection = selectedBefore;
    SetMonitorViewPortsDesign(monitor, target);
    DesignedLayoutSelection = nullptr;
}
