#pragma once
// What the settings dialog, the window presets and the shortcuts ask of the
// controller form and the monitor windows above them. The program
// sets the calls at its start; unset, each does nothing (what the settings
// did while there was no controller form).

#include <cstdint>
#include <functional>

struct SettingsControllerCalls
{
    // The default text size from the first monitor's pixels.
    std::function<void()> SetDefaultTextSize;
    // A window the user typed in applied to the active viewport.
    std::function<void(double width, double centre)> ApplyManualWindow;
    // The image's own window preset of that index applied.
    std::function<void(int32_t index)> ApplyImageWindowPreset;
    // The layout code a monitor's frame window shows (its Tag); the monitor
    // has a frame window.
    std::function<int32_t(int32_t monitor)> MonitorLayoutCode;
    // The shortcuts' controller operations.
    std::function<void(int32_t monitor, int32_t code)> SetMonitorLayout;
    std::function<void(int32_t code)> SetActiveViewportTileLayout;
    std::function<void()> DeleteActiveImage;
    std::function<void()> UnLoadSeries;
    std::function<void()> ClearAllViewports;
    std::function<void()> MarkStudyReported;
    // The next or previous page of series in the active viewport.
    std::function<void()> ShowNextSeriesPage;
    std::function<void()> ShowPreviousSeriesPage;
};

// GUI thread only.
extern SettingsControllerCalls SettingsCalls;

// The call if set, else nothing.
template <class Call, class... Arguments>
void CallIfSet(const Call& call, Arguments... arguments)
{
    if (call)
        call(arguments...);
}
