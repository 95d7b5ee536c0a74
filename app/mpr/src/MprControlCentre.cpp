#include "MprControlCentre.h"

#include "BQVAnnotation.h"
#include "ControllerGlobals.h"
#include "ImageStoreRecords.h"
#include "TFORM_MAIN.h"
#include "TFORM_MAIN_Repaint.h"
#include "TImage.h"
#include "TNEWTOPFORM_R.h"

void MoveMprControlCentre(QVMPRAnno* control, int32_t x, int32_t y, TFORM_MAIN* viewer, int32_t series)
{
    if (control == nullptr || viewer == nullptr)
        return;
    control->GetCenter()->x = x;
    control->GetCenter()->y = y;
    control->StoreImagePositions(viewer, series, viewer->TileImageIndex(viewer->PAN_TEMP_1));
    if (MenuBands[0] != nullptr)
        MenuBands[0]->SyncToMprPoint(viewer, true, true);
}

void DropSeriesAnnotations(SerieBilder& record)
{
    for (const auto& annotation : record.SeriesAnnotations) {
        if (annotation.get() == CurrentAnnotation)
            CurrentAnnotation = nullptr;
    }
    record.SeriesAnnotations.clear();
}
