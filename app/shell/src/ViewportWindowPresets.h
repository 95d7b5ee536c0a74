#pragma once
// The window presets across viewer windows (ViewportWindowPresets.cpp):
// entry n of each image's window list, or a typed window, on the selected
// viewport or, with SyncCW, on every synchronised one; and the lists of the
// window presets forms (the floating one and those in the side panels). Made
// by the controller form, whose viewer windows together and store operations
// it uses; GUI thread only.

#include <cstdint>

class QObject;
class TNEWDATAFORM;

class ViewportWindowPresets
{
public:
    explicit ViewportWindowPresets(TNEWDATAFORM& form);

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
    TNEWDATAFORM& m_form;
};
