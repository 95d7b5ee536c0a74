// The menu band's reconstruction views: each one hands the viewer to the MPR
// folder's work.

#include "TNEWTOPFORM_R.h"

#include "CopyWindowSelection.h"
#include "MprLoading.h"
#include "MprViewUpdates.h"
#include "TFORM_MAIN.h"

void TNEWTOPFORM_R::CopyWindowSelection(int32_t src, int32_t dst, QObject* viewer)
{
    CopyMprWindowSelection(ProgramMprLoading(), src, dst, dynamic_cast<TFORM_MAIN*>(viewer));
}

void TNEWTOPFORM_R::UpdateMprViews(QObject* viewer)
{
    RebuildMprPlaneViews(viewer);
}

void TNEWTOPFORM_R::UpdateObliqueView(QObject* viewer)
{
    RebuildMprObliqueViews(viewer);
}
