// The menu band's commands on the viewers: mouse tools, the display switches
// of the selected viewport and the flags of its series, the LUT switch, the
// synchronisation and the slab projections.

#include "TNEWTOPFORM_R.h"

#include "CloudCalls.h"
#include "ImageStoreRecords.h"
#include "MouseToolState.h"
#include "QVEnvironment.h"
#include "QVLog.h"
#include "TFORM_MAIN.h"
#include "TIniFile.h"

#include <exception>

namespace {

// No series in a viewer.
constexpr int32_t NoSeriesSlot = 999;

// Shared by the handlers that pick a mouse tool. The tool goes to all viewports, so none has to be
// selected first.
void runMouseTool(MenuBandCommandCalls& calls, MouseTool tool)
{
    // Cleared before the tool is set, so the flag is already false while the call below runs.
    // SpeedButton59Click repeats this step because it resets the tool without coming through here.
    ToolRestorePending = false;
    calls.SetToolOnAllViewports(tool);
}

// The viewer shows what changed: its cached surface is dropped, its tiles
// painted again and it is selected again.
void redrawAndSelect(MenuBandCommandCalls& calls, TFORM_MAIN* viewer)
{
    calls.FreePaintDC(viewer);
    calls.RepaintTiles(viewer);
    calls.SelectViewport(viewer);
}

// The selected viewport, or null; with visibleOnly also null when it is not
// shown.
TFORM_MAIN* toggleTarget(MenuBandCommandCalls& calls, bool visibleOnly)
{
    TFORM_MAIN* viewer = calls.ActiveViewport();
    // ViewerShown is asked only for an existing viewer and only when visibleOnly is set; otherwise
    // a hidden viewport is returned too and can be switched.
    if (viewer == nullptr || (visibleOnly && !calls.ViewerShown(viewer)))
        return nullptr;
    return viewer;
}

// The switch comes in as a pointer to a bool member of TFORM_MAIN, so one body serves several
// buttons. It belongs to the viewer; toggleSeriesFlag does the same for flags kept in the record
// of the series shown there.
void toggleViewerSwitch(MenuBandCommandCalls& calls, bool TFORM_MAIN::*flag, bool visibleOnly)
{
    TFORM_MAIN* viewer = toggleTarget(calls, visibleOnly);
    if (viewer == nullptr)
        return;
    viewer->*flag = !(viewer->*flag);
    redrawAndSelect(calls, viewer);
}

void toggleSeriesFlag(MenuBandCommandCalls& calls, bool SerieBilder::*flag, bool visibleOnly, bool loadedOnly)
{
    TFORM_MAIN* viewer = toggleTarget(calls, visibleOnly);
    if (viewer == nullptr)
        return;
    // With loadedOnly, a series that is not loaded keeps its flag. A missing record is passed over
    // in the same way.
    if (!loadedOnly || calls.IsSeriesLoaded(viewer->SeriesSlot)) {
        if (SerieBilder* record = calls.SeriesRecord(viewer->SeriesSlot))
            record->*flag = !(record->*flag);
    }
    // Reached even when no flag changed, so the press still repaints and selects the viewer.
    redrawAndSelect(calls, viewer);
}

// Slab projection 1 to 4: at most one is on; the same one again turns it off.
void toggleSlabMode(MenuBandCommandCalls& calls, int32_t mode)
{
    TFORM_MAIN* viewer = toggleTarget(calls, true);
    if (viewer == nullptr || !calls.IsSeriesLoaded(viewer->SeriesSlot))
        return;
    // The projection needs the neighbours of every image in memory.
    calls.RequestAllImages(viewer);
    // The request lets other commands run; the series may be gone now.
    SerieBilder* record = calls.SeriesRecord(viewer->SeriesSlot);
    if (record == nullptr)
        return;
    bool SerieBilder::*const modes[] = {&SerieBilder::MprVariant1, &SerieBilder::MprVariant2,
                                        &SerieBilder::MprVariant3, &SerieBilder::MprVariant4};
    // The mode counts from 1, so mode 3 picks modes[2], MprVariant3. A mode outside 1 to 4 would
    // read beyond the array; the callers pass the constants 1 to 4.
    bool SerieBilder::*const chosen = modes[mode - 1];
    // Read before the loop, which clears the chosen flag too, and after the request, so a change
    // made meanwhile counts. With variant 3 on, mode 2 leaves only variant 2 on, while mode 3
    // leaves all four off.
    const bool wasOn = record->*chosen;
    for (bool SerieBilder::*const each : modes)
        record->*each = false;
    record->*chosen = !wasOn;
    calls.RepaintTiles(viewer);
}

} // namespace

// ---- mouse tools ---------------------------------------------------------------

void TNEWTOPFORM_R::SpeedButton55Click(QObject*)
{
    runMouseTool(Commands, MouseTool::Angle);
}

void TNEWTOPFORM_R::SpeedButton53Click(QObject*)
{
    runMouseTool(Commands, MouseTool::Arrow);
}

void TNEWTOPFORM_R::SpeedButton48Click(QObject*)
{
    runMouseTool(Commands, MouseTool::Ellipse);
}

void TNEWTOPFORM_R::SpeedButton56Click(QObject*)
{
    runMouseTool(Commands, MouseTool::Density);
}

void TNEWTOPFORM_R::SpeedButton50Click(QObject*)
{
    runMouseTool(Commands, MouseTool::Distance);
}

void TNEWTOPFORM_R::SpeedButton47Click(QObject*)
{
    runMouseTool(Commands, MouseTool::Line);
}

void TNEWTOPFORM_R::SpeedButton49Click(QObject*)
{
    runMouseTool(Commands, MouseTool::Rectangle);
}

void TNEWTOPFORM_R::SpeedButton54Click(QObject*)
{
    runMouseTool(Commands, MouseTool::SelectAnnotation);
}

void TNEWTOPFORM_R::SpeedButton52Click(QObject*)
{
    runMouseTool(Commands, MouseTool::Text);
}

void TNEWTOPFORM_R::SpeedButton44Click(QObject*)
{
    runMouseTool(Commands, MouseTool::Pan);
}

void TNEWTOPFORM_R::SpeedButton42Click(QObject*)
{
    runMouseTool(Commands, MouseTool::ZoomIn);
}

void TNEWTOPFORM_R::SpeedButton43Click(QObject*)
{
    runMouseTool(Commands, MouseTool::ZoomOut);
}

void TNEWTOPFORM_R::SpeedButton78Click(QObject*)
{
    runMouseTool(Commands, MouseTool::ZoomDrag);
}

void TNEWTOPFORM_R::SpeedButton79Click(QObject*)
{
    runMouseTool(Commands, MouseTool::Magnifier);
}

// Picks a mouse tool for all viewports. It is not the switch in SpeedButton84Click, which flips
// the EdgeEnhancement flag of the selected viewport's series.
void TNEWTOPFORM_R::SpeedButton85Click(QObject*)
{
    runMouseTool(Commands, MouseTool::EdgeEnhancement);
}

void TNEWTOPFORM_R::SpeedButton94Click(QObject*)
{
    runMouseTool(Commands, MouseTool::Cursor3D);
}

void TNEWTOPFORM_R::SpeedButton110Click(QObject*)
{
    runMouseTool(Commands, MouseTool::MprCutLine);
}

void TNEWTOPFORM_R::SpeedButton117Click(QObject*)
{
    runMouseTool(Commands, MouseTool::Area);
}

void TNEWTOPFORM_R::SpeedButton118Click(QObject*)
{
    runMouseTool(Commands, MouseTool::ExportRegion);
}

void TNEWTOPFORM_R::SpeedButton120Click(QObject*)
{
    runMouseTool(Commands, MouseTool::DeleteAnnotation);
}

void TNEWTOPFORM_R::SpeedButton127Click(QObject*)
{
    runMouseTool(Commands, MouseTool::Window);
}

void TNEWTOPFORM_R::SpeedButton128Click(QObject*)
{
    runMouseTool(Commands, MouseTool::Scroll);
}

void TNEWTOPFORM_R::SpeedButton129Click(QObject*)
{
    runMouseTool(Commands, MouseTool::DragDrop);
}

void TNEWTOPFORM_R::SpeedButton59Click(QObject*)
{
    ToolRestorePending = false;
    Commands.ResetMouseTool();
}

// ---- display switches of the selected viewport --------------------------------

void TNEWTOPFORM_R::SpeedButton21Click(QObject*)
{
    // The false lets this switch, like the three handlers after it, also change a viewport that is
    // not shown.
    toggleViewerSwitch(Commands, &TFORM_MAIN::SwitchButtonsOn, false);
}

void TNEWTOPFORM_R::SpeedButton12Click(QObject*)
{
    toggleViewerSwitch(Commands, &TFORM_MAIN::HistogramOn, false);
}

void TNEWTOPFORM_R::SpeedButton32Click(QObject*)
{
    toggleViewerSwitch(Commands, &TFORM_MAIN::OrientationLabelsOn, false);
}

void TNEWTOPFORM_R::SpeedButton33Click(QObject*)
{
    toggleViewerSwitch(Commands, &TFORM_MAIN::ScaleOn, false);
}

void TNEWTOPFORM_R::SpeedButton31Click(QObject*)
{
    TFORM_MAIN* viewer = toggleTarget(Commands, true);
    if (viewer == nullptr)
        return;
    // Flipping the inset either way turns the scout lines off below, so closing it does not bring
    // them back; SpeedButton3Click can. Without a series record the inset still flips.
    viewer->ScoutInsetShown = !viewer->ScoutInsetShown;
    // The inset takes the place of the scout lines on the series' images.
    if (SerieBilder* record = Commands.SeriesRecord(viewer->SeriesSlot))
        record->ShowScoutLines = false;
    redrawAndSelect(Commands, viewer);
}

void TNEWTOPFORM_R::SpeedButton122Click(QObject*)
{
    TFORM_MAIN* viewer = toggleTarget(Commands, true);
    if (viewer == nullptr)
        return;
    viewer->PaletteBarOn = !viewer->PaletteBarOn;
    Commands.RepaintTiles(viewer);
}

void TNEWTOPFORM_R::SpeedButton35Click(QObject*)
{
    TFORM_MAIN* viewer = toggleTarget(Commands, false);
    if (viewer == nullptr)
        return;
    viewer->OverlayTextOn = !viewer->OverlayTextOn;
    // Images that came with their overlays hidden get them back, and the
    // text is shown: the user asked to see it.
    if (Commands.IsSeriesLoaded(viewer->SeriesSlot)) {
        if (const SerieBilder* record = Commands.SeriesRecord(viewer->SeriesSlot)) {
            for (int32_t image = 1; image <= record->ImageCount; ++image) {
                DataChange* change = Commands.ImageRecord(viewer->SeriesSlot, image);
                if (change != nullptr && change->DoseReport) {
                    // Clearing the mark makes this a one-time effect. If the text was on and one
                    // image is marked, the flip above turns it off and this branch turns it on
                    // again; the next press finds no mark and really hides the text.
                    change->DoseReport = false;
                    viewer->OverlayTextOn = true;
                }
            }
        }
    }
    redrawAndSelect(Commands, viewer);
}

// ---- flags of the selected viewport's series -----------------------------------

void TNEWTOPFORM_R::SpeedButton3Click(QObject*)
{
    toggleSeriesFlag(Commands, &SerieBilder::ShowScoutLines, true, false);
}

void TNEWTOPFORM_R::SpeedButton141Click(QObject*)
{
    // The arguments are the reverse of those in SpeedButton3Click: a hidden viewport is accepted,
    // but the flag changes only for a loaded series.
    toggleSeriesFlag(Commands, &SerieBilder::ShowPRGraphics, false, true);
}

void TNEWTOPFORM_R::SpeedButton84Click(QObject*)
{
    TFORM_MAIN* viewer = toggleTarget(Commands, true);
    // Unlike toggleSeriesFlag, this handler leaves without repainting when there is no series or
    // no record.
    if (viewer == nullptr || viewer->SeriesSlot == NoSeriesSlot)
        return;
    SerieBilder* record = Commands.SeriesRecord(viewer->SeriesSlot);
    if (record == nullptr)
        return;
    record->EdgeEnhancement = !record->EdgeEnhancement;
    Commands.RepaintTiles(viewer);
}

void TNEWTOPFORM_R::SpeedButton61Click(QObject*)
{
    TFORM_MAIN* viewer = toggleTarget(Commands, true);
    if (viewer == nullptr || viewer->SeriesSlot == NoSeriesSlot)
        return;
    SerieBilder* record = Commands.SeriesRecord(viewer->SeriesSlot);
    if (record == nullptr)
        return;
    if (record->SyncScroll) {
        // The start point stays for the next time synchronisation is on.
        record->SyncScroll = false;
    } else {
        // Switching on starts without a reference: the mark is cleared and the three values are
        // zeroed together, so nothing set earlier is taken for the current one.
        record->SyncScroll = true;
        record->SyncReferenceSet = false;
        record->SyncReference[0] = 0;
        record->SyncReference[1] = 0;
        record->SyncReference[2] = 0;
    }
    Commands.RepaintTiles(viewer);
}

void TNEWTOPFORM_R::SpeedButton130Click(QObject*)
{
    Commands.SyncStart();
}

void TNEWTOPFORM_R::SpeedButton98Click(QObject*)
{
    toggleSlabMode(Commands, 1);
}

void TNEWTOPFORM_R::SpeedButton99Click(QObject*)
{
    toggleSlabMode(Commands, 2);
}

void TNEWTOPFORM_R::SpeedButton100Click(QObject*)
{
    // Handler numbers and tool ids cross here: tool 1170 comes here for variant 3, while tool 1160
    // goes to SpeedButton101Click for variant 4.
    toggleSlabMode(Commands, 3);
}

void TNEWTOPFORM_R::SpeedButton101Click(QObject*)
{
    toggleSlabMode(Commands, 4);
}

// ---- LUT switch -----------------------------------------------------------------

void TNEWTOPFORM_R::MainButLUT2Click(QObject*)
{
    // The index handed on is the opposite of the new switch value: 0 becomes 1 with index 0, and 1
    // becomes 0 with index 1. It is the switch, not the index, that is stored below.
    if (LutSwitch == 0) {
        LutSwitch = 1;
        Commands.SetLutIndex(0);
    } else {
        LutSwitch = 0;
        Commands.SetLutIndex(1);
    }
    try {
        TIniFile ini(GetConfigDir() + "zuvor.ini");
        ini.WriteInteger("ViewerSettings", "Lut", LutSwitch);
    } catch (const std::exception& e) {
        // A failed write costs only the stored value: the switch has already changed, and
        // OnLutButton still runs below.
        QV_LOG(QV_LOG_ERROR, "LUT switch not stored: " << e.what());
    }
    Commands.OnLutButton();
}

// ---- series pages and the cloud upload ------------------------------------------

void TNEWTOPFORM_R::SpeedButton138Click(QObject*)
{
    if (TFORM_MAIN* viewer = Commands.ActiveViewport())
        Commands.ShowNextSeriesPage(viewer);
}

void TNEWTOPFORM_R::SpeedButton139Click(QObject*)
{
    if (TFORM_MAIN* viewer = Commands.ActiveViewport())
        Commands.ShowPreviousSeriesPage(viewer);
}

void TNEWTOPFORM_R::SpeedButton140Click(QObject*)
{
    // Tested at each press, so the button does nothing while CloudReady is false.
    if (CloudReady)
        ShowOndrelWelcome(false, false);
}

// ---- commands without effect -----------------------------------------------------
// Their buttons exist on the band; what they once did is gone.

void TNEWTOPFORM_R::SpeedButton7Click(QObject*) {}
// ToolCommands points to this handler under tool 210 and to the next three under 760, 770 and 780,
// so a handler can be removed only together with its row.
void TNEWTOPFORM_R::BlendClick(QObject*) {}
void TNEWTOPFORM_R::SpeedButton116Click(QObject*) {}
void TNEWTOPFORM_R::SpeedButton18Click(QObject*) {}
void TNEWTOPFORM_R::SpeedButton66Click(QObject*) {}
