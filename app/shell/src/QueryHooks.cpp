// The study queries reach the controller form's trees, image list and
// viewers, the keyword form, the connection log and the menu band, which stand
// above them, through the hooks set here.

#include "QueryHooks.h"

#include "ConnectionLogCalls.h"
#include "ControllerGlobals.h"
#include "ItemOpenCalls.h"
#include "PendingSeriesQueries.h"
#include "StudyQueryCalls.h"
#include "TNEWDATAFORM.h"
#include "ViewportServices.h"
#include "TNEWPANELFORM.h"
#include "TNEWTOPFORM_R.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

// Fills StudyQueryCalls with lambdas that capture nothing: NEWDATAFORM, SidePanels and MenuBands
// are read at each call, not now. The hooks can therefore be set before those forms exist, and a
// form made or dropped later is noticed at the next call. Where the form is missing, a hook that
// returns something gives null, false or an empty text, and one that only acts does nothing. A
// hook added here also needs its row in QueryHookStates.
void SetQueryHooks()
{
    StudyQueryProgramCalls& calls = StudyQueryCalls;
    calls.ControllerPresent = [] { return NEWDATAFORM != nullptr; };
    // Two things can be missing here, the form and its own NavigatorTreeCall; either one gives
    // null, so the caller must test the result.
    calls.NavigatorTree = []() -> TElTree* {
        return NEWDATAFORM != nullptr && NEWDATAFORM->NavigatorTreeCall ? NEWDATAFORM->NavigatorTreeCall() : nullptr;
    };
    calls.SidePanelTree = [](int32_t monitor) -> TElTree* {
        // The range is tested before the array is indexed: -1 and MonitorSlots itself both give
        // null, the same answer as a monitor without a panel.
        if (monitor < 0 || static_cast<size_t>(monitor) >= MonitorSlots)
            return nullptr;
        const TNEWPANELFORM* panel = SidePanels[static_cast<size_t>(monitor)];
        return panel != nullptr ? panel->ElTree1 : nullptr;
    };
    // The third argument is null, as in InsertSeriesIntoPanels, so rows from a query and rows from
    // a folder import enter the trees through the same call.
    calls.InsertSeriesRow = [](IQVDataset* row, TElTree* tree) {
        if (NEWDATAFORM != nullptr)
            NEWDATAFORM->InsertSeriesRow(row, tree, nullptr);
    };
    calls.FindPatientItem = [](IQVDataset* row, TElTree* tree) -> TElTreeItem* {
        return NEWDATAFORM != nullptr ? NEWDATAFORM->FindPatientItem(row, tree, nullptr) : nullptr;
    };
    // The patient item is the hook's third argument but the form's fourth; the form's third stays
    // null.
    calls.FindStudyItem = [](IQVDataset* row, TElTree* tree, TElTreeItem* patient) -> TElTreeItem* {
        return NEWDATAFORM != nullptr ? NEWDATAFORM->FindStudyItem(row, tree, nullptr, patient) : nullptr;
    };
    calls.FindSeriesItemInNavigator = [](int32_t slot) -> TElTreeItem* {
        return NEWDATAFORM != nullptr ? NEWDATAFORM->FindSeriesItemInNavigator(slot) : nullptr;
    };
    calls.ResetRowElement10C0 = [](IQVDataset* row) {
        if (NEWDATAFORM != nullptr)
            NEWDATAFORM->ResetRowElement10C0(row);
    };
    // Works on the form it is handed and not on NEWDATAFORM, and tests nothing: the form's
    // Viewports and ViewerGrid must already exist. The viewports are emptied before the layout is
    // set on them.
    calls.ClearForPatientTree = [](TNEWDATAFORM& form) {
        form.Viewports->ClearAllViewports();
        form.ClearServerQueues();
        form.ViewerGrid->SetTileLayoutOnAllViewports(1);
    };
    calls.StudyDescriptionText = [](TItemData* data) {
        return NEWDATAFORM != nullptr ? NEWDATAFORM->GetStudyDescriptionText(data) : TQVString();
    };
    // Hands out the address of the loader's own list, not a copy: it must not be kept longer than
    // the loader lives, and changes made through it are seen by the loader.
    calls.SelectedList = []() -> SeriesImageRows* {
        return NEWDATAFORM != nullptr ? &NEWDATAFORM->Loader->SelectedList : nullptr;
    };
    calls.FinishImageList = [](TItemData* item) {
        if (NEWDATAFORM != nullptr)
            NEWDATAFORM->Loader->FinishImageList(item);
    };
    // The loader's own call goes first when it is set. Otherwise the free function of the same
    // name is called, so the mark is passed on even without a controller form.
    calls.SetSidePanelStudyMark = [](TItemData* item, uint8_t mark) {
        if (NEWDATAFORM != nullptr && NEWDATAFORM->Loader->Calls.SetSidePanelStudyMark)
            NEWDATAFORM->Loader->Calls.SetSidePanelStudyMark(item, mark);
        else
            SetSidePanelStudyMark(item, mark);
    };
    // The form keeps ownership of the datasets; a caller that erases an element of this vector
    // destroys that dataset.
    calls.WorklistDatasets = []() -> std::vector<std::unique_ptr<IQVDataset>>* {
        return NEWDATAFORM != nullptr ? &NEWDATAFORM->WorklistDatasets : nullptr;
    };
    calls.RefreshKeywordForm = [] {
        if (NEWDATAFORM != nullptr)
            NEWDATAFORM->RefreshKeywordForm();
    };
    calls.MarkStudyReported = [] {
        if (NEWDATAFORM != nullptr)
            NEWDATAFORM->MarkStudyReported();
    };
    calls.SaveKeywordForm = [] {
        if (NEWDATAFORM != nullptr)
            NEWDATAFORM->SaveKeywordForm();
    };
    calls.StatusMarks = []() -> StatusMarkCalls* {
        return NEWDATAFORM != nullptr ? &NEWDATAFORM->StatusCalls : nullptr;
    };
    calls.SetStudyBusyCursor = [](bool busy) {
        if (NEWDATAFORM != nullptr)
            itemopen::SetBusyCursor(NEWDATAFORM->OpenCalls, busy);
    };
    calls.BuildHL7FromTemplate = [](TElTreeItem* item, const TQVString& templateName) {
        return NEWDATAFORM != nullptr ? NEWDATAFORM->BuildHL7FromTemplate(item, templateName) : TQVString();
    };
    // The result tells the caller whether there was a menu band to take the request: false when
    // the first slot is empty, true once its click handler has returned, whatever that handler
    // did. Other slots are not tried.
    calls.RequestFromMenuBand = [](QObject* sender) {
        if (MenuBands[0] == nullptr)
            return false;
        MenuBands[0]->SpeedButton114Click(sender);
        return true;
    };
    // The name inside the body is the free function, not this hook, so there is no recursion.
    calls.AddConnectionLog = [](const TQVString& text) { AddConnectionLog(text); };
}

// Reports on the hooks as they stand at the moment of the call, so it is of use only after
// SetQueryHooks has run.
std::vector<LayerHookState> QueryHookStates()
{
    std::vector<LayerHookState> states;
    const StudyQueryProgramCalls& queries = StudyQueryCalls;
    // Kept by hand in the order of the assignments in SetQueryHooks, which makes the two easy to
    // compare; a member left out here goes unreported.
    const layerhooks::HookMember<StudyQueryProgramCalls> studyQueries[] = {
        DEVODIR_HOOK_STATE(queries, ControllerPresent),
        DEVODIR_HOOK_STATE(queries, NavigatorTree),
        DEVODIR_HOOK_STATE(queries, SidePanelTree),
        DEVODIR_HOOK_STATE(queries, InsertSeriesRow),
        DEVODIR_HOOK_STATE(queries, FindPatientItem),
        DEVODIR_HOOK_STATE(queries, FindStudyItem),
        DEVODIR_HOOK_STATE(queries, FindSeriesItemInNavigator),
        DEVODIR_HOOK_STATE(queries, ResetRowElement10C0),
        DEVODIR_HOOK_STATE(queries, ClearForPatientTree),
        DEVODIR_HOOK_STATE(queries, StudyDescriptionText),
        DEVODIR_HOOK_STATE(queries, SelectedList),
        DEVODIR_HOOK_STATE(queries, FinishImageList),
        DEVODIR_HOOK_STATE(queries, SetSidePanelStudyMark),
        DEVODIR_HOOK_STATE(queries, WorklistDatasets),
        DEVODIR_HOOK_STATE(queries, RefreshKeywordForm),
        DEVODIR_HOOK_STATE(queries, MarkStudyReported),
        DEVODIR_HOOK_STATE(queries, SaveKeywordForm),
        DEVODIR_HOOK_STATE(queries, StatusMarks),
        DEVODIR_HOOK_STATE(queries, SetStudyBusyCursor),
        DEVODIR_HOOK_STATE(queries, BuildHL7FromTemplate),
        DEVODIR_HOOK_STATE(queries, RequestFromMenuBand),
        DEVODIR_HOOK_STATE(queries, AddConnectionLog),
    };
    AddHookStates<StudyQueryProgramCalls>(states, "StudyQueryCalls", queries, studyQueries);
    return states;
}
