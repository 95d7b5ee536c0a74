#pragma once
// The window presets across viewer windows (ViewportWindowPresets.cpp):
// entry n of each image's window list, or a typed window, on the selected
// viewport or, with SyncCW, on every synchronised one; and the lists of the
// window presets forms (the floating one and those in the side panels). Made
// by the controller form, which hands it the program context (the store, the
// viewer table) and the viewer windows together; GUI thread only.

#include <cstdint>

class QObject;
struct ProgramContext;
class ViewerWindowGrid;

class ViewportWindowPresets
{
public:
    ViewportWindowPresets(ProgramContext& context, ViewerWindowGrid& grid);

    ViewportWindowPresets(const ViewportWindowPresets&) = delete;
    ViewportWindowPresets& operator=(const ViewportWindowPresets&) = delete;

    // Entry n (from 0) of each image's window list, or a typed window, on
    // the selected viewport or, with SyncCW, on every synchronised one.
    void ApplyImageWindowPreset(int32_t n);
    void ApplyManualWindow(double width, double centre);
    // Refills the window lists of the window presets forms.
    void UpdateWindowPresetForms();
    void FillImageWindowList(QObject* form);
    // The lookup-table button of the menu band: no behaviour.
    void OnLutButton();

private:
    ProgramContext& m_context;
    ViewerWindowGrid& m_grid;
};
