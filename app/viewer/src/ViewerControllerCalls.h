#pragma once
// What the viewer windows and their tool forms ask of the controller form:
// the program sets these when it makes its controller form (the viewer sits
// below it). One not set does what the call did without a controller form:
// nothing, false or null.

#include <cstdint>
#include <functional>

class QWidget;
class TFORM_MAIN;
struct TImagingEntries;
struct _BITMAPHANDLE;

struct ViewerControllerProgramCalls
{
    // Lays out the viewer windows of a monitor (0-based; -1: the selected
    // viewer's) with a monitor layout code; false without a controller form.
    std::function<bool(int32_t monitor, int32_t layout)> SetMonitorLayout;
    // The mouse moved onto a monitor's left edge bar (its Tag is the
    // monitor): an auto-hidden side panel is shown.
    std::function<void(QWidget* edgeBar)> ShowSidePanelAtEdge;
    // The mouse moved onto a monitor's top edge bar: an auto-hidden menu
    // band is shown.
    std::function<void(QWidget* edgeBar)> TopBottomMove;
    // The selected viewer window (or print viewport), null for none.
    std::function<TFORM_MAIN*()> ActiveViewport;
    // The next or previous page of series (or hanging, or study) in the
    // viewer window.
    std::function<void(TFORM_MAIN* viewer)> ShowNextSeriesPage;
    std::function<void(TFORM_MAIN* viewer)> ShowPreviousSeriesPage;
    // The double click's single view of the viewer's monitor and back.
    std::function<void(TFORM_MAIN* viewer)> ToggleMonitorLayout;
    // The other viewer windows follow the image (onlySync: only windows of
    // synchronised series).
    std::function<void(int32_t series, int32_t image, bool onlySync, double sliceValue)> SyncScrollOtherViewports;
    // The imaging library's entry points the controller form loaded; null
    // without a controller form.
    std::function<const TImagingEntries*()> ImagingEntries;
    // The slab pictures of a series into a bitmap (maximum, minimum, mean,
    // blend): the viewer, the bitmap, the step and the slab width in images,
    // the rectangle (left, top, right, bottom), the image and the series.
    using SlabCall = std::function<void(TFORM_MAIN* viewer, _BITMAPHANDLE& into, int32_t step, int32_t width,
                                        int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t image,
                                        int32_t series)>;
    SlabCall SlabMaximum;
    SlabCall SlabMinimum;
    SlabCall SlabMean;
    SlabCall SlabBlend;
};
extern ViewerControllerProgramCalls ViewerControllerCalls;
