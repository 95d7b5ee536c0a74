#pragma once
// Buttons of a monitor's menu band that other units press. Built with the
// viewer shell's menu band.

class TNEWTOPFORM_R;

// TNEWTOPFORM_R::SpeedButton81Click ("Verbindungs Status"): opening the ZAZ
// status window is what makes it dial the servers, so the button is also the
// way to reconnect. It is centred on the first monitor.
void SpeedButton81Click(TNEWTOPFORM_R* band);
