/*
 * Binds the calls that viewer windows make upward, held in ViewerUpCalls, to the controller form
 * and to the navigation, density, menu band and print windows. The entries look up the global
 * window pointers when they are called, not when they are set, so the hooks can be installed
 * before those windows exist. While its window is missing, an entry does nothing or answers with
 * null, false or an empty value. Calls on the controller form run either directly or through a
 * single IViewerController adapter, and viewer contexts are put together from the form's members
 * on request. A second function lists the hooks for a check of which are set.
 */
#include "ViewerHooks.h"

#include "LayoutPrintCalls.h"
#include "ControllerGlobals.h"
#include "LayoutShellCalls.h"
#include "StudyItemViews.h"
#include "TDataMan.h"
#include "TDensityForm.h"
#include "TNEWTOPFORM_R.h"
#include "TImagePrinter.h"
#include "TNEWDATAFORM.h"
#include "SeriesPager.h"
#include "MonitorLayoutEngines.h"
#include "ViewportDrops.h"
#include "MonitorBands.h"
#include "TNavigationForm.h"
#include "ViewerControllerCalls.h"

#include <QLabel>

#include <optional>
#include <utility>

namespace {

// The controller form's members as the viewer windows call them. Handed out
// only while NEWDATAFORM exists, so every call reaches it.
class ControllerForViewers final : public IViewerController
{
public:
    // The result tells the caller whether a message call was set on the form and has run; with
    // false nothing was processed here.
    bool ProcessMessages() override
    {
        if (!form().ProcessMessagesCall)
            return false;
        form().ProcessMessagesCall();
        return true;
    }
    // Both pointers are only noted here. DragOverViewports reads them when the viewport drop code
    // arrives, and exchanges nothing if the source is null.
    void SetViewportDrag(TFORM_MAIN* source, TDragDropViewport* window) override
    {
        form().Drops->DragSourceViewer = source;
        form().Drops->DragWindowInUse = window;
    }
    // False means that no call is set and leaves viewers as it was. True with an empty list is a
    // real answer: the call ran and found no viewers.
    bool PrintPageViewers(bool activePageOnly, std::vector<TFORM_MAIN*>& viewers) override
    {
        if (!form().PrintPageViewersCall)
            return false;
        viewers = form().PrintPageViewersCall(activePageOnly);
        return true;
    }

    TQVString RemoveDoubleBlanks(const TQVString& text) override { return form().RemoveDoubleBlanks(text); }

    void HideSidePanels() override { form().Bands->HideSidePanels(); }
    void HideTopForms() override { form().Bands->HideTopForms(); }

  private:
    // Looks the form up on each call and does not test for null. The adapter must therefore be
    // fetched anew through the Controller hook, which tests it, and not be kept beyond the form's
    // life.
    static TNEWDATAFORM& form() { return *NEWDATAFORM; }
};

} // namespace

ViewerContext ViewerWindowContext()
{
    return NEWDATAFORM != nullptr ? ViewerContextOf(*NEWDATAFORM) : ViewerContext{};
}

ViewerContext ViewerContextOf(TNEWDATAFORM& form)
{
    // Imaging and Scratch are addresses of members of this form, so the context must not be used
    // after the form is gone.
    ViewerContext context;
    context.Store = form.Context.Store;
    context.Imaging = &form.ImagingEntries;
    context.Scratch = &form.PaintScratch;
    context.Grid = form.ViewerGrid;
    context.Loader = ViewerImageLoading(form.Loader);
    context.OverlayLayouts = &form.OverlayLayouts();
    context.IsMammography = [](TItemData* item) { return studytree::IsMammoItem(item); };
    context.OverlayBurnIn = OverlayBurnInCalls{form.ShiftKeyDownCall, form.OverlayMarkColourCall};
    return context;
}

void SetViewerHooks()
{
    ViewerUpwardCalls& calls = ViewerUpCalls;
    calls.Controller = []() -> IViewerController* {
        // One static object is enough because the adapter holds no state; it serves whichever form
        // NEWDATAFORM points to at the time.
        static ControllerForViewers controller;
        return NEWDATAFORM != nullptr ? &controller : nullptr;
    };
    calls.Grid = []() -> ViewerWindowGrid* {
        // A plain pointer without a share in the ownership: the form's ViewerGrid keeps the grid
        // alive, so callers should ask again instead of storing it.
        return NEWDATAFORM != nullptr ? NEWDATAFORM->ViewerGrid.get() : nullptr;
    };
    calls.WindowContext = [] { return ViewerWindowContext(); };
    calls.NavigationWindow = []() -> QWidget* { return NavigationForm; };
    calls.DensityWindowShown = [] { return DensityForm != nullptr && DensityForm->isVisible(); };
    // The position x, y is passed on in both cases, the reading only when read is true. For
    // example (10, 20, 5, 6, 300, true) hands over the reading {5, 6, 300}; with false the three
    // values are dropped and the window gets no reading.
    calls.ShowDensity = [](int32_t x, int32_t y, int32_t bitmapX, int32_t bitmapY, int32_t density, bool read) {
        if (DensityForm != nullptr)
            DensityForm->ShowReading(x, y, read ? std::optional<DensityReading>({bitmapX, bitmapY, density})
                                                : std::nullopt);
    };
    calls.ShowDensityWindow = [] {
        // The band's command: on the active viewport's monitor, a shown
        // window where the user put it.
        if (!MenuBands.empty() && MenuBands[0] != nullptr)
            MenuBands[0]->SpeedButton89Click(nullptr);
    };
    calls.SyncToMprPoint = [](TFORM_MAIN* viewer, TImage* tile) { SyncToMprPoint(viewer, tile); };
    calls.PrintTemplateLayout = [] { return ImagePrinter != nullptr && ImagePrinter->IsTemplateLayout(); };
    // Only a visible print window counts. Its template layout state is passed on as the
    // active-page-only switch, so the pages are narrowed to the active one just for template
    // layouts.
    calls.ShownPrintPageViewers = [] {
        if (ImagePrinter == nullptr || !ImagePrinter->isVisible())
            return std::vector<TFORM_MAIN*>();
        return PrintFormPageViewers(ImagePrinter->IsTemplateLayout());
    };
    // With a template layout, or without a print window, the overlay layout stays unchanged.
    calls.RemoveSameOverlayTags = [](TFORM_MAIN& viewer, OverlayLayout& layout) {
        if (ImagePrinter != nullptr && !ImagePrinter->IsTemplateLayout())
            ImagePrinter->RemoveSameOverlayTags(viewer, layout);
    };

    // The viewer windows' own forms and layouts reach the controller form.
    calls.SetMonitorLayout = [](int32_t monitor, int32_t layout) {
        // False lets the caller see that no layout was set because there is no controller form.
        if (NEWDATAFORM == nullptr)
            return false;
        NEWDATAFORM->Layouts->SetMonitorLayout(monitor, layout);
        return true;
    };
    calls.ShowSidePanelAtEdge = [](QWidget* edgeBar) {
        if (NEWDATAFORM != nullptr)
            NEWDATAFORM->Bands->ShowSidePanelAtEdge(edgeBar);
    };
    calls.TopBottomMove = [](QWidget* edgeBar) {
        if (NEWDATAFORM != nullptr)
            NEWDATAFORM->Bands->TopBottomMove(edgeBar);
    };
    calls.ShowNextSeriesPage = [](TFORM_MAIN* viewer) {
        if (NEWDATAFORM != nullptr)
            NEWDATAFORM->Paging->ShowNextSeriesPage(viewer);
    };
    calls.ShowPreviousSeriesPage = [](TFORM_MAIN* viewer) {
        if (NEWDATAFORM != nullptr)
            NEWDATAFORM->Paging->ShowPreviousSeriesPage(viewer);
    };
    calls.ToggleMonitorLayout = [](TFORM_MAIN* viewer) {
        if (NEWDATAFORM != nullptr)
            NEWDATAFORM->Layouts->ToggleMonitorLayout(viewer);
    };
    using Slab = void (TNEWDATAFORM::*)(TFORM_MAIN*, BITMAPHANDLE&, int32_t, int32_t, int32_t, int32_t, int32_t,
                                        int32_t, int32_t, int32_t);
    // Wraps a slab member of the form into a hook. Only the member pointer is captured, so the
    // form is looked up at each call; without a form the bitmap passed as into is left untouched.
    const auto slabOfForm = [](Slab slab) {
        return [slab](TFORM_MAIN* viewer, BITMAPHANDLE& into, int32_t step, int32_t width, int32_t left, int32_t top,
                      int32_t right, int32_t bottom, int32_t image, int32_t series) {
            if (NEWDATAFORM != nullptr)
                (NEWDATAFORM->*slab)(viewer, into, step, width, left, top, right, bottom, image, series);
        };
    };
    calls.SlabMaximum = slabOfForm(&TNEWDATAFORM::SlabMaximum);
    calls.SlabMinimum = slabOfForm(&TNEWDATAFORM::SlabMinimum);
    calls.SlabMean = slabOfForm(&TNEWDATAFORM::SlabMean);
    calls.SlabBlend = slabOfForm(&TNEWDATAFORM::SlabBlend);
}

void AddViewerHookStates(std::vector<LayerHookState>& states)
{
    // The list is kept by hand next to SetViewerHooks: a hook added there needs its own entry
    // here, or the report says nothing about it.
    const ViewerUpwardCalls& calls = ViewerUpCalls;
    const layerhooks::HookMember<ViewerUpwardCalls> viewer[] = {
        DEVODIR_HOOK_STATE(calls, Controller),
        DEVODIR_HOOK_STATE(calls, Grid),
        DEVODIR_HOOK_STATE(calls, WindowContext),
        DEVODIR_HOOK_STATE(calls, NavigationWindow),
        DEVODIR_HOOK_STATE(calls, DensityWindowShown),
        DEVODIR_HOOK_STATE(calls, ShowDensity),
        DEVODIR_HOOK_STATE(calls, ShowDensityWindow),
        DEVODIR_HOOK_STATE(calls, SyncToMprPoint),
        DEVODIR_HOOK_STATE(calls, PrintTemplateLayout),
        DEVODIR_HOOK_STATE(calls, ShownPrintPageViewers),
        DEVODIR_HOOK_STATE(calls, RemoveSameOverlayTags),
        DEVODIR_HOOK_STATE(calls, SetMonitorLayout),
        DEVODIR_HOOK_STATE(calls, ShowSidePanelAtEdge),
        DEVODIR_HOOK_STATE(calls, TopBottomMove),
        DEVODIR_HOOK_STATE(calls, ShowNextSeriesPage),
        DEVODIR_HOOK_STATE(calls, ShowPreviousSeriesPage),
        DEVODIR_HOOK_STATE(calls, ToggleMonitorLayout),
        DEVODIR_HOOK_STATE(calls, SlabMaximum),
        DEVODIR_HOOK_STATE(calls, SlabMinimum),
        DEVODIR_HOOK_STATE(calls, SlabMean),
        DEVODIR_HOOK_STATE(calls, SlabBlend),
    };
    AddHookStates<ViewerUpwardCalls>(states, "ViewerUpCalls", calls, viewer);
    // The grid's calls belong to the form's grid, so the report has these entries only while both
    // exist.
    if (NEWDATAFORM != nullptr && NEWDATAFORM->ViewerGrid)
        AddViewerGridHookStates(*NEWDATAFORM->ViewerGrid, states);
}
