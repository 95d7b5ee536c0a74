// Viewer operations that the monitor layouts and the selection call and
// that are built with the tools across viewports and the small dialogs.

#include "MonitorLayouts.h"

#include "NotYetBuilt.h"
#include "TNEWDATAFORM.h"

void TNEWDATAFORM::RefreshScoutLines(int32_t, std::vector<TFORM_MAIN*>*)
{
    NOT_YET_BUILT();
}

void TNEWDATAFORM::UpdateWindowPresetForms()
{
    NOT_YET_BUILT();
}

void ShowViewerPaletteOnForm(TFORM_MAIN*)
{
    NOT_YET_BUILT();
}
