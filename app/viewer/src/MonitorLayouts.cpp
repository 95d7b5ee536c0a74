// What the two monitor layout engines share: the geometry of a monitor's
// viewport area, the grids of the regular codes, the frames and viewers of a
// monitor, the splitters and a laid-out viewer.

#include "MonitorLayouts.h"

#include "ControllerGlobals.h"
#include "LayoutMetrics.h"
#include "SettingsGlobals.h"
#include "TApplication.h"
#include "TFORM_MAIN.h"
#include "TMonitorFormular.h"
#include "TPanel.h"

TQVString ViewportWarningText;
TFORM_MAIN* DesignedLayoutSelection = nullptr;

namespace {

// Red sits in the low byte, so SplitterColour 0xE6D8AD becomes red 173, green 216, blue 230.
QColor FromColorRef(uint32_t colour)
{
    return QColor(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                  static_cast<int>((colour >> 16) & 0xFF));
}

} // namespace

bool MonitorGeometryOf(int32_t monitor, MonitorLayoutGeometry& g)
{
    // All checks come before the first write to g, so a false result leaves the caller's geometry
    // as it was.
    if (monitor < 0 || monitor >= MaxMonitors || monitor >= MonitorCount)
        return false;
    const MonitorRecord* record = MonitorTable[static_cast<size_t>(monitor)].get();
    if (record == nullptr)
        return false;
    g.T = HideTopMenu ? 1 : MenuBandHeight - 1;
    g.L = SidePanelAutoHide ? 1 : SidePanelWidth - 1;
    g.B = ViewportExtraStripHeight;
    g.W = record->Width;
    // Movable monitor windows lose a caption's height: a DefaultFontSize of 10 takes 2 * 12 = 24
    // pixels off.
    g.H = record->Height - (MoveableMonitors ? 2 * (DefaultFontSize + 2) : 0);
    g.Menu = record->Menu;
    // The viewport area is shifted right only when the record's Menu is 1; otherwise it starts at
    // the left edge.
    g.X = record->Menu == 1 ? g.L : 0;
    g.RecordWidth = record->Width;
    g.RecordHeight = record->Height;
    return true;
}

bool RegularLayoutGrid(int32_t code, int32_t& rows, int32_t& columns)
{
    // Codes 4 and 5 fall to the default like unknown ones, which leaves rows and columns
    // unwritten.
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
    if (monitor < 0 || static_cast<size_t>(monitor) >= MonitorFrames.size())
        return nullptr;
    return MonitorFrames[static_cast<size_t>(monitor)];
}

TFORM_MAIN* ViewerAt(const ViewerTable& viewers, int32_t monitor, int32_t index)
{
    // The column is checked against ViewportsPerMonitor, so an index past the row gives null
    // instead of a read outside it.
    if (monitor < 0 || static_cast<size_t>(monitor) >= viewers.size() || index < 0 ||
        static_cast<size_t>(index) >= ViewportsPerMonitor)
        return nullptr;
    return viewers[static_cast<size_t>(monitor)][static_cast<size_t>(index)];
}

bool ViewerVisible(const QWidget* viewer)
{
    // isVisible would also be false while a parent is hidden; isHidden reports only the viewer's
    // own state.
    return viewer != nullptr && !viewer->isHidden();
}

TPanel* CreateSplitter(TMonitorFormular* frame, int32_t number, int32_t left, int32_t top, int32_t width,
                       int32_t height)
{
    auto* splitter = new TPanel(frame);   // owned by the frame until the next layout frees it
    // The layout cleanup finds splitters by this name, counting up from 1, so callers must number
    // them without gaps.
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
    // The bounds must be stored before FormShow, which places the viewer by them. Alignment
    // follows once it is shown, and the repaint comes last so that it draws the aligned images.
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
    // Handlers run from here can start further layout calls before this returns.
    if (Application != nullptr)
        Application->ProcessMessages();
}
