#pragma once
// The two monitor layout engines: the regular grids (codes 0 to 3 and 6 to
// 10, MonitorLayoutsRegular.cpp) and the designed layouts (12 to 15 of a
// monitor's viewers 9 to 12, MonitorLayoutsDesigned.cpp), with the one
// entry that chooses between them, the single-view toggle, and the emptying
// of a monitor's viewers (MonitorLayoutsClear.cpp). A monitor's layout code
// is its frame's Tag. Made by the controller form, which hands them the
// program context (the viewer table, the store), the viewer windows together
// and its release of a series; GUI thread only.

#include <cstdint>
#include <functional>

struct ProgramContext;
class TFORM_MAIN;
class ViewerWindowGrid;

class MonitorLayoutEngines
{
public:
    // releaseSeries: unloads a loaded series and tells the navigator.
    MonitorLayoutEngines(ProgramContext& context, ViewerWindowGrid& grid,
                         std::function<void(int32_t slot)> releaseSeries);

    MonitorLayoutEngines(const MonitorLayoutEngines&) = delete;
    MonitorLayoutEngines& operator=(const MonitorLayoutEngines&) = delete;

    // The one entry that changes a monitor's arrangement (monitor -1: the
    // monitor of the selected viewport): codes 0 to 10 go to the regular
    // engine, every other code to the designed one. Not re-entered; never
    // throws.
    void SetMonitorLayout(int32_t monitor, int32_t code);
    // Regular grids, codes 0 to 3 and 6 to 10. Codes without an arrangement
    // keep the current layout (WARN).
    void SetMonitorViewPortsSym(int32_t monitor, int32_t code);
    // Designed layouts 12 to 15 of the monitor's viewers 9 to 12.
    void SetMonitorViewPortsDesign(int32_t monitor, int32_t code);
    // The viewer window fills its monitor alone, or the monitor's layout
    // comes back.
    void ToggleMonitorLayout(TFORM_MAIN* viewer);
    // Exchanges what two viewers show (series, tile layout, scroll position).
    void SwapViewports(TFORM_MAIN* a, TFORM_MAIN* b);
    // Frees the splitters and the "BefundWarning" panel of a monitor frame.
    void RemoveLayoutDecorations(int32_t monitor);
    // Mark the pressed layout button on the layout forms.
    void ShowMonitorLayoutButtons(int32_t monitor, int32_t code);
    // Releases the series of every viewer of a monitor and empties them.
    void ClearMonitorViewports(int32_t monitor);

private:
    ProgramContext& m_context;
    ViewerWindowGrid& m_grid;
    std::function<void(int32_t slot)> m_releaseSeries;
};
