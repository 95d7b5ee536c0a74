// Viewer operations that the monitor layouts and the selection call and
// that are built with the small dialogs.

#include "MonitorLayouts.h"

#include "NotYetBuilt.h"
#include "TNEWDATAFORM.h"

void ShowViewerPaletteOnForm(TFORM_MAIN*)
{
    NOT_YET_BUILT();
}
