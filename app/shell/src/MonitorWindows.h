#pragma once
// The monitor windows: for every monitor of the monitor table that takes part
// in the layout, a borderless frame window covering it (TMonitorFormular), a
// side panel (TNEWPANELFORM), a menu band across the top (TNEWTOPFORM_R), two
// one-pixel edge bars and sixteen viewer windows (TFORM_MAIN); then the one
// report window and the one embedded portal viewer. Every other unit reaches
// viewer window j of monitor i through the tables below and the viewer table
// of the program context; only the builder writes them. The windows live
// until the process ends.
//
// GUI thread only; the tables are read without a lock.

#include "ControllerGlobals.h"
#include "WinMessages.h"

#include <QImage>

#include <array>
#include <cstdint>
#include <functional>

class QObject;
class QWidget;
class TFORM_MAIN;
class TMonitorFormular;
class TNEWPANELFORM;
class TNEWTOPFORM_R;
class TREPORT_FORM;
class TWebPortalViewer;
struct ProgramContext;

// The tables of the windows (SidePanels, MonitorFrames, MenuBands,
// ReportForm, PortalViewer) are declared with the controller's globals, so
// that every folder can read them; the viewer windows go into the context's
// viewer table.

// Makes the skin's background picture at least 1200 x 1200 and at least
// maxWidth x maxHeight: the picture is resized to the larger sizes and its
// old content stretched over the whole of it with the halftone stretch; then
// every pixel's alpha is set for the skin (SetSkinBitmapAlpha). A null
// picture stays null.
void FitSkinBackground(QImage& picture, int32_t maxWidth, int32_t maxHeight);
// The size FitSkinBackground gives a picture for those largest sizes.
QSize SkinBackgroundSize(int32_t maxWidth, int32_t maxHeight);

// The calls the monitor windows make into subsystems built later. Each member
// starts as the real operation; a test replaces single members.
struct MonitorWindowCalls
{
    MonitorWindowCalls();

    // MonitorLayoutEngines::SetMonitorLayout (monitor, layout code).
    std::function<void(int32_t monitor, int32_t layout)> SetMonitorLayout;
    // The mouse on a left edge bar (MonitorBands::ShowSidePanelAtEdge) and
    // on a top edge bar (TopBottomMove).
    std::function<void(QWidget* edgeBar)> ShowSidePanelAtEdge;
    std::function<void(QWidget* edgeBar)> TopBottomMove;
    // Rebuilds a menu band and clicks its current section tab again
    // (TNEWTOPFORM_R::BuildMenuBand, then MainMenuImageClick).
    std::function<void(TNEWTOPFORM_R* band)> RebuildMenuBand;
    // Lays all monitors out again through a menu band (RelayoutMonitors).
    std::function<void(TNEWTOPFORM_R* band, TMonitorFormular* frame)> RelayoutMonitors;
    // The skin's background picture, null while there is none.
    std::function<QImage*()> SkinBackground;
    // Lets the message loop run.
    std::function<void()> ProcessMessages;
};

// Builds the monitor windows and holds their event handlers, which must stay
// callable while the windows live: the start screen keeps one for the run.
class MonitorWindowBuilder
{
public:
    // context: the viewer table the builder fills and the image store the
    // menu bands' commands read (made before the windows).
    explicit MonitorWindowBuilder(ProgramContext& context) : m_context(context) {}
    MonitorWindowBuilder(const MonitorWindowBuilder&) = delete;
    MonitorWindowBuilder& operator=(const MonitorWindowBuilder&) = delete;

    // Start-up step "Erstelle: Viewports": after the image store exists and
    // the layout metrics are computed, before any tool form. Uses the monitor
    // table and MonitorCount, SidePanelWidth, MenuBandHeight, HideTopMenu,
    // SidePanelAutoHide, MoveableMonitors, VPstart and the report browser
    // size. A second call frees and recreates the frame windows (with all
    // they hold).
    void CreateMonitorWindows();

    // The resize handler of every frame window: with AllowMonitorResize, a
    // frame larger than 200 x 200 stores its new place in its monitor record
    // and the monitor is laid out again.
    void MonitorFormResize(QObject* sender);

    // With MoveableMonitors the menu bands double as handles: each band's
    // mouse-down handler starts a move of its monitor's frame. Returns the
    // answer of the frame's window to the move command; 0 when the sender is
    // no menu band.
    LRESULT TopFormMouseDown(QObject* sender);

    MonitorWindowCalls Calls;

private:
    void createMonitor(size_t i);
    void freeFrame(size_t i);
    void processMessages();

    ProgramContext& m_context;
};
