#pragma once
// What the controller form asks of the menu bands (TNEWTOPFORM_R) and the
// monitor layout. Built with the viewer shell.

class TMonitorFormular;
class TNEWTOPFORM_R;

// Makes the menu band form visible.
void ShowMenuBandForm(TNEWTOPFORM_R* band);
// Applies the viewport layout of the monitors again (with ForceLayout) and
// fits the side panels below the menu bands.
void RelayoutMonitors(TNEWTOPFORM_R* band, TMonitorFormular* frame);
// When the band has a skin: its pin state (TVistaOptik::SetPinned(show)).
void ShowMenuBandSkin(TNEWTOPFORM_R* band, bool show);
