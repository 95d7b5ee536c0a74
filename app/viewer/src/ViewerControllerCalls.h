#pragma once
// What a viewer window's own members and the viewer's forms and layouts ask of
// the windows above the viewer: the controller form (the viewport selection,
// the monitor layouts, the side panels, the series pages and the slab
// pictures), the navigation window, the density window, the menu band's
// reconstruction link and the print window. The shell sets the calls when it
// makes the controller form; while a part is absent its call is empty and the
// viewer does what it did without that part. What a window paints and loads
// with comes in its ViewerContext instead.

#include "LeadBitmap.h"
#include "ViewerContext.h"

#include <cstdint>
#include <functional>
#include <vector>

class QObject;
class QWidget;
class TDragDropViewport;
class TFORM_MAIN;
class TImage;
class ViewerWindowGrid;
struct OverlayLayout;
struct TImagingEntries;
struct _BITMAPHANDLE;

// The controller form as the viewer windows' members reach it. Each call is
// the controller's member of the same name. The viewer windows together are
// not here: a window reads them from its context (ViewerContext::Grid).
class IViewerController
{
public:
    virtual ~IViewerController() = default;

    // Runs the controller's own event pump (false when it has none set).
    virtual bool ProcessMessages() = 0;
    // The viewer a viewport drag started from and its drag window.
    virtual void SetViewportDrag(TFORM_MAIN* source, TDragDropViewport* window) = 0;
    // The print pages' viewers through the controller's own call (false when
    // it has none set).
    virtual bool PrintPageViewers(bool activePageOnly, std::vector<TFORM_MAIN*>& viewers) = 0;
    // The text with every run of blanks made one blank, as the study tree
    // shows it.
    virtual TQVString RemoveDoubleBlanks(const TQVString& text) = 0;

    // With auto-hiding side panels: every menu band across its whole frame,
    // the side panels hidden. With HideTopMenu: every menu band hidden.
    virtual void HideSidePanels() = 0;
    virtual void HideTopForms() = 0;
};

// The calls a viewer window's members and the viewer's own forms and layouts
// make upward. A call not set does what the viewer did without that part:
// nothing, false, null or empty.
struct ViewerUpwardCalls
{
    // The controller form, or null while there is none.
    std::function<IViewerController*()> Controller;
    // The controller form's viewer windows together, or null while there is
    // no controller form (the windows above the viewer ask it; a viewer
    // window reads its context's).
    std::function<ViewerWindowGrid*()> Grid;
    // The context the windows above the viewer make a viewer window with
    // (the monitor frames, the print pages, the image export).
    std::function<ViewerContext()> WindowContext;
    // The navigation window (null while there is none).
    std::function<QWidget*()> NavigationWindow;
    // Whether the density window is shown, and its read-out of a point.
    std::function<bool()> DensityWindowShown;
    // `read` is false off the image or where the probe failed: the three
    // probe values are then none.
    std::function<void(int32_t x, int32_t y, int32_t bitmapX, int32_t bitmapY, int32_t density, bool read)>
        ShowDensity;
    // Shows the point density window as its command does (a shown window
    // stays where it is).
    std::function<void()> ShowDensityWindow;
    // The first monitor's menu band links the reconstruction views to a
    // viewer's tile.
    std::function<void(TFORM_MAIN* viewer, TImage* tile)> SyncToMprPoint;
    // The print window: whether it lays a template out, the viewers of its
    // pages while it is shown (empty otherwise), and the overlay texts its
    // pages print once (nothing with a template layout).
    std::function<bool()> PrintTemplateLayout;
    std::function<std::vector<TFORM_MAIN*>()> ShownPrintPageViewers;
    std::function<void(TFORM_MAIN& viewer, OverlayLayout& layout)> RemoveSameOverlayTags;

    // Lays out the viewer windows of a monitor (0-based; -1: the selected
    // viewer's) with a monitor layout code; false without a controller form.
    std::function<bool(int32_t monitor, int32_t layout)> SetMonitorLayout;
    // The mouse moved onto a monitor's left edge bar (its Tag is the
    // monitor): an auto-hidden side panel is shown.
    std::function<void(QWidget* edgeBar)> ShowSidePanelAtEdge;
    // The mouse moved onto a monitor's top edge bar: an auto-hidden menu
    // band is shown.
    std::function<void(QWidget* edgeBar)> TopBottomMove;
    // The next or previous page of series (or hanging, or study) in the
    // viewer window.
    std::function<void(TFORM_MAIN* viewer)> ShowNextSeriesPage;
    std::function<void(TFORM_MAIN* viewer)> ShowPreviousSeriesPage;
    // The double click's single view of the viewer's monitor and back.
    std::function<void(TFORM_MAIN* viewer)> ToggleMonitorLayout;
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
extern ViewerUpwardCalls ViewerUpCalls;

// ViewerUpCalls.Controller's answer (null when it is not set).
IViewerController* ViewerController();

// ViewerUpCalls.Grid's answer (null when it is not set).
ViewerWindowGrid* ControllerViewerGrid();

// The controller's selected viewer window (GetActiveViewport); null without
// a controller form. Every window above the viewer asks this.
TFORM_MAIN* ControllerActiveViewport();

// ViewerUpCalls.WindowContext's answer (an empty context when it is not set).
ViewerContext NewViewerContext();

// The imaging library's entry points the controller form loaded (the
// Imaging of NewViewerContext); null without a controller form.
const TImagingEntries* ControllerImagingEntries();
