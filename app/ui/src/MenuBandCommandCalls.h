#pragma once
// What the menu band's commands ask of other subsystems: the viewers, the
// image store, the controller form, the imaging library and the process
// table. Each member starts as the real operation; a test replaces single
// members.

#include "ControllerGlobals.h"
#include "MouseToolTable.h"
#include "SettingsMonitorRecord.h"
#include "TQVString.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TDataMan;
class TFORM_MAIN;
class TNXVMonitorForm;
struct DataChange;
struct SerieBilder;

// The LUT switch of command 350: 0 at every program start.
extern int32_t LutSwitch;

struct MenuBandCommandCalls {
    // viewers: the table of the viewer windows the commands walk; store: the
    // image store the commands read (none: no series counts as loaded). The
    // band's maker hands the program's, a test its own.
    MenuBandCommandCalls(ViewerTable& viewers, TDataMan* store);

    ViewerTable& Viewers;
    TDataMan* Store;

    // The selected viewport, or null (TNEWDATAFORM::GetActiveViewport).
    std::function<TFORM_MAIN*()> ActiveViewport;
    // Whether a viewer window is shown in its monitor's layout.
    std::function<bool(TFORM_MAIN* viewer)> ViewerShown;
    // The monitor (from 0) a viewer window belongs to.
    std::function<int32_t(TFORM_MAIN* viewer)> ViewerMonitor;
    // TFORM_MAIN::FreePaintDC, TFORM_MAIN::RepaintTiles and
    // TNEWDATAFORM::SelectViewport (viewer, none, 1, 1).
    std::function<void(TFORM_MAIN* viewer)> FreePaintDC;
    std::function<void(TFORM_MAIN* viewer)> RepaintTiles;
    std::function<void(TFORM_MAIN* viewer)> SelectViewport;
    // TFORM_MAIN::RequestAllImages.
    std::function<void(TFORM_MAIN* viewer)> RequestAllImages;

    // The image store: whether a slot holds a loaded series, its series
    // record and the display record of one of its images (null when none).
    std::function<bool(int32_t series)> IsSeriesLoaded;
    std::function<SerieBilder*(int32_t series)> SeriesRecord;
    std::function<DataChange*(int32_t series, int32_t image)> ImageRecord;

    // The controller form's viewer operations.
    std::function<void(MouseTool tool)> SetToolOnAllViewports;
    std::function<void()> ResetMouseTool;
    std::function<void(int32_t monitor, int32_t code)> SetMonitorLayout;
    std::function<void()> UpdateWindowPresetForms;
    std::function<void()> SyncStart;
    std::function<void()> OnLutButton;
    std::function<void(TFORM_MAIN* viewer)> ShowNextSeriesPage;
    std::function<void(TFORM_MAIN* viewer)> ShowPreviousSeriesPage;
    // The imaging library's P_SetLUTIndex (value, 0).
    std::function<void(int32_t value)> SetLutIndex;
    // Opens the test studies (TNEWDATAFORM::LoadTestImages).
    std::function<void()> LoadTestImages;

    // The monitor set-up dialog, shown modally; it fills the records and the
    // count when the user confirms.
    std::function<void(TNXVMonitorForm& dialog,
                       std::array<std::unique_ptr<MonitorRecord>, MaxMonitors>& records, int32_t& count)>
        RunMonitorDialog;
    // A message box (text, caption, flags): the button chosen.
    std::function<int(const TQVString& text, const TQVString& caption, uint32_t flags)> MessageBox;
    // The number of controller windows, this instance's own included.
    std::function<int32_t()> CountInstances;
    // Starts a program (argv[0] a path) in a folder without waiting for it;
    // false when it could not be started.
    std::function<bool(const std::vector<std::string>& argv, const std::string& folder)> StartProgram;
    // Whether other instances can reach this one's controller window (and
    // hand their parameters to it); false when that could not be changed.
    std::function<bool(bool reachable)> SetReachableFromOtherInstances;
    // Ends the program through the controller form's close.
    std::function<void()> CloseController;
    // Waits while window messages and sent messages are served.
    std::function<void(int32_t milliseconds)> Wait;
    // The message window of the server messages (monitor, kind, text,
    // details): false when an equal one is shown already.
    std::function<bool(int32_t monitor, int32_t kind, const TQVString& text, const TQVString& details)>
        ShowServerMessage;
    // The first command-line parameter of this process, empty without one.
    std::function<TQVString()> FirstParameter;
};

// The program file of this process.
std::string OwnProgramFile();
