/*
 * Carries out the controller form's requests on a menu band: showing it, pinning its skin, and
 * laying out all monitors again with their side panels. A null band is accepted throughout.
 */
#include "MenuBandCalls.h"

#include "ControllerGlobals.h"
#include "LayoutMetrics.h"
#include "MonitorLayoutCalls.h"
#include "SettingsGlobals.h"
#include "TMonitorFormular.h"
#include "TNEWPANELFORM.h"
#include "TNEWTOPFORM_R.h"
#include "TVistaOptik.h"

void ShowMenuBandForm(TNEWTOPFORM_R* band)
{
    if (band != nullptr)
        band->Show();
}

void RelayoutMonitors(TNEWTOPFORM_R* band, TMonitorFormular*)
{
    // Every monitor, whichever band or frame asked.
    for (int32_t i = 0; i < MonitorCount && static_cast<size_t>(i) < MonitorSlots; ++i) {
        // The frame's Tag holds its current layout code, which is applied again unchanged.
        const TMonitorFormular* frame = MonitorFrames[static_cast<size_t>(i)];
        if (frame == nullptr)
            continue;
        // Set anew for each monitor, so a layout call that clears it cannot affect the next one.
        ForceLayout = true;
        if (band != nullptr)
            band->Commands.SetMonitorLayout(i, static_cast<int32_t>(frame->Tag));
        else
            SetMonitorLayout(i, static_cast<int32_t>(frame->Tag));
        if (TNEWPANELFORM* panel = SidePanels[static_cast<size_t>(i)]) {
            // With a band height of 30 and a frame 1000 high, the panel starts at 29 and is 971
            // high.
            const int32_t top = HideTopMenu ? 0 : MenuBandHeight - 1;
            panel->setGeometry(panel->x(), top, panel->width(), frame->height() - top);
        }
    }
}

void ShowMenuBandSkin(TNEWTOPFORM_R* band, bool show)
{
    // The band's pin shows whether the top menu stays on screen.
    if (TVistaOptik* skin = SkinOf(band))
        skin->SetPinned(show);
}
