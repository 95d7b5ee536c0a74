#include "MenuBandButtons.h"

#include "ConnectionStatus.h"
#include "TIODConStatus.h"
#include "WindowPlacement.h"

void SpeedButton81Click(TNEWTOPFORM_R*)
{
    // Centred on the first monitor's frame; without monitors it only shows.
    if (frmConnectionStatus != nullptr)
        CentreOnMonitorFrame(frmConnectionStatus, 0);
}
