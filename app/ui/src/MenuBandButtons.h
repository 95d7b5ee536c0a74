#pragma once
// Buttons of a monitor's menu band that other units press. Built with the
// viewer shell's menu band.

class TNEWTOPFORM_R;

// TNEWTOPFORM_R::SpeedButton81Click, the "Verbindungs Status" button: shows
// the ZAZ connection status window centred on the first monitor, which starts
// connecting every configured server.
void SpeedButton81Click(TNEWTOPFORM_R* band);
