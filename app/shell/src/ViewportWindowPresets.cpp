// The window presets across viewer windows: a preset or a typed window on
// the selected viewport or every synchronised one, and the window presets
// forms' lists (the mouse tool, the free viewport and the scout-line refresh
// are the viewer windows together's, ViewerGridAcross.cpp).

#include "ViewportWindowPresets.h"

#include "MonitorLayouts.h"

#include "ControllerGlobals.h"
#include "ImageStoreRecords.h"
#include "ImageStoreState.h"
#include "MouseToolState.h"
#include "ProgramContext.h"
#include "SettingsGlobals.h"
#include "TChangeCWForm.h"
#include "TDataMan.h"
#include "TElTree.h"
#include "TFORM_MAIN.h"
#include "TNEWPANELFORM.h"
#include "TTimer.h"
#include "ViewerWindowGrid.h"
#include "WindowValues.h"

#include <string>
#include <vector>

namespace {

// Walks the table row by row and hands the visit the row index and the viewer. Null slots are
// skipped here, so a visit may use its viewer without testing it.
template <class Visit>
void forEachGridViewer(ViewerTable& viewers, Visit&& visit)
{
    for (size_t m = 0; m < viewers.size(); ++m) {
        for (TFORM_MAIN* viewer : viewers[m]) {
            if (viewer != nullptr)
                visit(static_cast<int32_t>(m), viewer);
        }
    }
}

// The targets of a window change: the selected viewport, or with SyncCW on a
// synchronised series every visible synchronised viewer; each with its
// cached paint surface released. Empty when nothing is selected.
std::vector<TFORM_MAIN*> windowTargets(TDataMan& store, ViewerTable& viewers, ViewerWindowGrid& grid)
{
    TFORM_MAIN* selected = grid.GetActiveViewport();
    // A selected viewport that is hidden or whose series is not loaded counts as no selection, so
    // the callers' loops run zero times.
    if (selected == nullptr || !ViewerVisible(selected) || !store.IsSeriesLoaded(selected->SeriesSlot))
        return {};
    selected->FreePaintDC();
    const SerieBilder* record = store.HasSerieBilder(selected->SeriesSlot);
    // The selected series decides for the others: with SyncCW on but its own SyncScroll off, the
    // change stays in the selected viewport even if other viewers are synchronised.
    if (record == nullptr || !record->SyncScroll || !SyncCW)
        return {selected};
    std::vector<TFORM_MAIN*> targets;
    // The selected viewer is not added separately. It has just passed the same tests, so the walk
    // finds it through the table, once. Two viewers showing the same series are both targets; its
    // images are then handled twice with the same result, but both viewers get their repaint.
    forEachGridViewer(viewers, [&](int32_t, TFORM_MAIN* viewer) {
        if (!ViewerVisible(viewer) || !store.IsSeriesLoaded(viewer->SeriesSlot))
            return;
        const SerieBilder* other = store.HasSerieBilder(viewer->SeriesSlot);
        if (other == nullptr || !other->SyncScroll)
            return;
        viewer->FreePaintDC();
        targets.push_back(viewer);
    });
    return targets;
}

// Makes the entry the image's current window and marks the image and its
// frames for rendering again.
void makeCurrentWindow(TDataMan& store, int32_t series, int32_t image, VoiLutParam* entry, bool resetWindowRecord)
{
    DataChange* change = store.HasDataChange(series, image);
    if (change == nullptr)
        return;
    // Presets clear the image's centre and width record, while a typed window leaves it as it is.
    if (resetWindowRecord) {
        if (tagCW* cw = store.GetCWStruct(series, image)) {
            cw->Centre = 0;
            cw->Width = 0;
        }
    }
    // The pointer itself is kept, not a copy, so the entry must live as long as it is the image's
    // current window. Later writes to the entry change that window too.
    change->CurrentVoiLut = entry;
    change->WindowChanged = true;
    change->WindowSelected = true;
    // Frames count from 0, unlike images, which the callers count from 1. A frame without data is
    // passed over.
    for (int32_t frame = 0; frame < change->FrameCount; ++frame) {
        if (tagFrameDataEx* frameData = store.GetFrameData(series, image, frame))
            frameData->FrameWindowChanged = true;
    }
}

// Builds the first column of the preset list. Kind 0 with name Lung and number 2 gives "CW: Lung
// #2"; kinds 5 and 6 show the bare name. An unknown kind gives an empty text, but its row is still
// added.
std::string windowTypeText(const VoiLutParam& entry)
{
    switch (entry.Kind) {
    case 0: return "CW: " + std::string(entry.Name) + "  #" + std::to_string(entry.Number);
    case 1: return "LUT: " + std::string(entry.Name) + "  #" + std::to_string(entry.Number);
    case 2: return "AutoLevel Used Pixel";
    case 3: return "AutoLevel Max Pixel";
    case 4: return "AutoLevel Histogram";
    case 5:
    case 6: return entry.Name;
    default: return "";
    }
}

} // namespace

// Both references are kept for the object's lifetime, so the context and the grid must outlive it.
// The store is read from the context at each call and may be null.
ViewportWindowPresets::ViewportWindowPresets(ProgramContext& context, ViewerWindowGrid& grid)
    : m_context(context), m_grid(grid)
{
}

// Looks up n in each image's own list, so one call can select different windows within a series.
void ViewportWindowPresets::ApplyImageWindowPreset(int32_t n)
{
    TDataMan* store = m_context.Store;
    if (store == nullptr || n < 0)
        return;
    for (TFORM_MAIN* target : windowTargets(*store, m_context.Viewers, m_grid)) {
        const int32_t series = target->SeriesSlot;
        const SerieBilder* record = store->HasSerieBilder(series);
        for (int32_t image = 1; record != nullptr && image <= record->ImageCount; ++image) {
            DataChange* change = store->HasDataChange(series, image);
            // Images with too short a list keep their window. With n = 2, an image with three
            // entries changes and one with two is skipped.
            if (change == nullptr || static_cast<int32_t>(change->VoiLutParmList.size()) <= n)
                continue;
            makeCurrentWindow(*store, series, image, change->VoiLutParmList[static_cast<size_t>(n)], true);
        }
        // Repaints once per viewer, after all its images are marked, even when no image had an
        // entry n.
        target->RepaintTiles(0, true);
    }
}

void ViewportWindowPresets::ApplyManualWindow(double width, double centre)
{
    TDataMan* store = m_context.Store;
    if (store == nullptr)
        return;
    // Gathering the targets also releases their cached paint surfaces, so this happens even for a
    // call with 0 and 0, which changes no window.
    const std::vector<TFORM_MAIN*> targets = windowTargets(*store, m_context.Viewers, m_grid);
    // Only both values at zero mean no input. A centre of 0 with a width of 400 is applied.
    if (width == 0 && centre == 0)
        return;
    for (TFORM_MAIN* target : targets) {
        const int32_t series = target->SeriesSlot;
        const SerieBilder* record = store->HasSerieBilder(series);
        for (int32_t image = 1; record != nullptr && image <= record->ImageCount; ++image) {
            VoiLutParam* entry = target->GetManualWindowEntry(series, image, true);
            if (entry == nullptr)
                continue;
            // The values are written into the entry before it becomes current, so the images
            // marked for rendering already refer to the new window.
            entry->Centre = centre;
            entry->Width = width;
            makeCurrentWindow(*store, series, image, entry, false);
        }
        target->RepaintTiles(0, true);
    }
}

void ViewportWindowPresets::UpdateWindowPresetForms()
{
    if (ChangeCWForm != nullptr)
        FillImageWindowList(ChangeCWForm);
    // The copies inside the monitors' side panels (on their viewport page).
    for (TNEWPANELFORM* panel : SidePanels) {
        if (panel == nullptr)
            continue;
        // The search covers nested children at any depth, and the cast picks out the preset forms
        // among them.
        for (QWidget* child : panel->findChildren<QWidget*>()) {
            if (auto* form = dynamic_cast<TChangeCWForm*>(child))
                FillImageWindowList(form);
        }
    }
}

void ViewportWindowPresets::FillImageWindowList(QObject* formObject)
{
    auto* form = dynamic_cast<TChangeCWForm*>(formObject);
    TDataMan* store = m_context.Store;
    if (form == nullptr || form->ElTree2 == nullptr || store == nullptr)
        return;
    TFORM_MAIN* selected = m_grid.GetActiveViewport();
    // Each early return up to here leaves the rows already in the form untouched; the list is
    // cleared only once there is an image record to fill it from.
    if (selected == nullptr || !ViewerVisible(selected) ||
        !store->IsImageLoaded(selected->SeriesSlot, selected->CurrentImage))
        return;
    const DataChange* change = store->HasDataChange(selected->SeriesSlot, selected->CurrentImage);
    if (change == nullptr)
        return;
    TElTreeItems& items = form->ElTree2->Items();
    items.Clear();
    // Null entries get no row, so a row number can differ from the n of ApplyImageWindowPreset. A
    // list of A, null, B shows B in row 1, while its n is 2.
    for (VoiLutParam* entry : change->VoiLutParmList) {
        if (entry == nullptr)
            continue;
        TElTreeItem* item = items.AddItem(nullptr);
        item->SetText(windowTypeText(*entry));
        item->SetColumnText(0, entry->Width == 0 ? "-" : WindowValueText(entry->Width));
        // The width decides for both columns: an entry with width 0 has no values to show, while a
        // centre of 0 with a real width is shown as a number.
        item->SetColumnText(1, entry->Width == 0 ? "-" : WindowValueText(entry->Centre));
        // The row points at the store's entry itself and does not own it.
        item->Data = entry;
    }
}

void ViewportWindowPresets::OnLutButton() {}

