// The send, capture and anonymise windows reach the controller form, the
// navigator and the viewers through TransferCalls, set here.

#include "TransferHooks.h"

#include "TNEWDATAFORM.h"
#include "TransferProgramCalls.h"

void SetTransferHooks()
{
    TransferProgramCalls& c = TransferCalls;
    c.ActiveViewport = []() -> TFORM_MAIN* {
        return NEWDATAFORM != nullptr ? NEWDATAFORM->GetActiveViewport() : nullptr;
    };
    c.QuerySeriesImages = [](TItemData* series) {
        if (NEWDATAFORM != nullptr)
            NEWDATAFORM->GetSeries(series);
    };
    c.CompareTreeItems = [](TElTree* sender, TElTreeItem* item1, int32_t& result, TElTreeItem* item2) {
        if (NEWDATAFORM != nullptr)
            NEWDATAFORM->CompareTreeItems(sender, item1, result, item2);
    };
    c.MoveNewestStudyPatientToTop = [](TElTree* tree) {
        if (NEWDATAFORM != nullptr)
            NEWDATAFORM->MoveNewestStudyPatientToTop(tree);
    };
    c.RemoveChildlessItems = [](TElTree* tree) {
        if (NEWDATAFORM != nullptr)
            NEWDATAFORM->RemoveChildlessItems(tree);
    };
    c.FindSeriesItemInNavigator = [](int32_t series) -> TElTreeItem* {
        return NEWDATAFORM != nullptr ? NEWDATAFORM->FindSeriesItemInNavigator(series) : nullptr;
    };
    c.QuerySecCaptureImageId = [](IQVDataset* row, int32_t& highest) {
        if (NEWDATAFORM != nullptr)
            NEWDATAFORM->queryIODSecCaptureImageId(row, highest);
    };
    c.ImagingEntries = []() -> const TImagingEntries* {
        return NEWDATAFORM != nullptr ? &NEWDATAFORM->ImagingEntries : nullptr;
    };
}

std::vector<LayerHookState> TransferHookStates()
{
    const TransferProgramCalls& c = TransferCalls;
    const std::pair<const char*, bool> states[] = {
        {"ActiveViewport", static_cast<bool>(c.ActiveViewport)},
        {"QuerySeriesImages", static_cast<bool>(c.QuerySeriesImages)},
        {"CompareTreeItems", static_cast<bool>(c.CompareTreeItems)},
        {"MoveNewestStudyPatientToTop", static_cast<bool>(c.MoveNewestStudyPatientToTop)},
        {"RemoveChildlessItems", static_cast<bool>(c.RemoveChildlessItems)},
        {"FindSeriesItemInNavigator", static_cast<bool>(c.FindSeriesItemInNavigator)},
        {"QuerySecCaptureImageId", static_cast<bool>(c.QuerySecCaptureImageId)},
        {"ImagingEntries", static_cast<bool>(c.ImagingEntries)},
    };
    std::vector<LayerHookState> result;
    for (const auto& [name, set] : states)
        result.push_back({std::string("TransferCalls.") + name, set});
    return result;
}
