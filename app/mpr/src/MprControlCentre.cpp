/*
 * Places, moves and drops the cut-line control that a series record owns in its annotation list.
 * PlaceMprControlAtCentre hands out a plain pointer to it, MoveMprControlCentre shifts its centre
 * and lets the views follow, and DropSeriesAnnotations ends the life of such pointers.
 */
#include "MprControlCentre.h"

#include "ControllerGlobals.h"
#include "IMprController.h"
#include "ImageStoreRecords.h"
#include "QVAnnotationPointList.h"
#include "TFORM_MAIN.h"
#include "TFORM_MAIN_Repaint.h"
#include "TImage.h"

#include <memory>

void MoveMprControlCentre(QVMPRAnno* control, int32_t x, int32_t y, TFORM_MAIN* viewer, int32_t series)
{
    if (control == nullptr || viewer == nullptr)
        return;
    control->GetCenter()->x = x;
    control->GetCenter()->y = y;
    // The positions are stored after the centre has moved and before the views are told to follow.
    control->StoreImagePositions(viewer, series, viewer->TileImageIndex(viewer->PAN_TEMP_1));
    if (MprCalls.SyncToMprPoint)
        MprCalls.SyncToMprPoint(viewer, true, true);
}

void DropSeriesAnnotations(SerieBilder& record)
{
    // The global pointer does not own its annotation, so it is reset before clear() destroys the
    // object it leads to.
    for (const auto& annotation : record.SeriesAnnotations) {
        if (annotation.get() == CurrentAnnotation)
            CurrentAnnotation = nullptr;
    }
    record.SeriesAnnotations.clear();
}

QVMPRAnno* PlaceMprControlAtCentre(SerieBilder& record, int32_t width, int32_t height)
{
    QVMPRAnno* control = record.SeriesAnnotations.empty()
        ? nullptr
        : dynamic_cast<QVMPRAnno*>(record.SeriesAnnotations.front().get());
    if (control == nullptr) {
        auto made = std::make_unique<QVMPRAnno>(AnnotationMprCutLine, width, height);
        control = made.get();
        record.SeriesAnnotations.push_back(std::move(made));
    }
    QVAnnotationPoint::SetImagePosition(control->GetCenter(), width / 2, height / 2);
    // A 512 by 256 image has aspect 2 and gets 90 + 45 / 2 = 112.5; a square one gets 135. Zero
    // height counts as aspect 1, and zero width takes the fixed 135, so nothing divides by zero.
    const float aspect = height != 0 ? static_cast<float>(width) / static_cast<float>(height) : 1.0f;
    control->SetValue0(aspect != 0.0f ? 90.0f + 45.0f / aspect : 135.0f);
    record.ShowScoutLines = false;
    return control;
}
