// The controller form's small operations around viewports and series
// slots.

#include "ControllerGlobals.h"
#include "ImageStoreRecords.h"
#include "NavigatorPageCalls.h"
#include "TElTree.h"
#include "TNEWDATAFORM.h"
#include "TNEWPANELFORM.h"

namespace {

// The tag that marks the tree items of the active viewport's series.
constexpr intptr_t ActiveSeriesItemTag = 1;

// Moves the mark to the items whose Data is the given series: they get the tag, the focus and the
// selection, while items tagged earlier for another series lose the tag. Only items touched this
// way are redrawn. If several items belong to the series, each is focused and selected in turn.
void markSeriesItems(TElTree& tree, TItemData* itemData)
{
    TElTreeItems& items = tree.Items();
    for (int32_t i = 0; i < items.Count(); ++i) {
        TElTreeItem* item = items.Item(i);
        if (item == nullptr)
            continue;
        const bool ofSeries = item->Data == static_cast<void*>(itemData);
        if (item->Tag == ActiveSeriesItemTag && !ofSeries) {
            item->Tag = 0;
            item->RedrawItem(true);
        } else if (ofSeries) {
            item->Tag = ActiveSeriesItemTag;
            tree.SetItemFocused(item);
            tree.SetSelected(item);
            item->RedrawItem(true);
        }
    }
}

} // namespace

void TNEWDATAFORM::SelectSeriesTreeItem(TItemData* itemData)
{
    // Without this check, a null series would match every tree item that carries no data.
    if (itemData == nullptr)
        return;
    for (TNEWPANELFORM* panel : SidePanels) {
        if (panel == nullptr || panel->ElTree1 == nullptr)
            continue;
        markSeriesItems(*panel->ElTree1, itemData);
    }
}

void TNEWDATAFORM::OnSeriesReleased(TItemData*)
{
    // A callback that has been set takes the place of the global function; the two never both run.
    if (RepaintActivePageCall)
        RepaintActivePageCall();
    else
        ::RepaintActivePage();
}

void TNEWDATAFORM::OnItemReleased(TItemData*) {}

void TNEWDATAFORM::AfterViewportPaint() {}

int32_t TNEWDATAFORM::CompanionSlotOffset()
{
    return COMPANION_SLOT_OFFSET;
}
