// The send, capture and anonymise windows reach the controller form, the
// navigator and the viewers through TransferCalls, set here.

#include "TransferHooks.h"

#include "TListView.h"
#include "TNEWDATAFORM.h"
#include "TransferProgramCalls.h"

// Points the TransferCalls members at lambdas that forward to the controller form and its Loader.
// Each lambda looks up NEWDATAFORM when it is called, not when it is set, so the hooks may be
// installed before the form exists. Without a form the void hooks do nothing and the others return
// a neutral value. TransferHookStates lists the same members by name, so the two functions have to
// be changed together.
void SetTransferHooks()
{
    // A reference, so the assignments below land in the shared TransferCalls and not in a copy.
    TransferProgramCalls& c = TransferCalls;
    c.QuerySeriesImages = [](TItemData* series) {
        if (NEWDATAFORM != nullptr)
            NEWDATAFORM->Loader->GetSeries(series);
    };
    // Without the form, result keeps what the caller put in, so the caller must set it before the
    // call.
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
    // highest is likewise left untouched without the form; start it at a defined value.
    c.QuerySecCaptureImageId = [](IQVDataset* row, int32_t& highest) {
        if (NEWDATAFORM != nullptr)
            NEWDATAFORM->queryIODSecCaptureImageId(row, highest);
    };
    // Without the form there is no Loader to hold a limit, so the general ArchiveAnswerTimeoutMs
    // applies.
    c.ArchiveWaitLimitMs = [] {
        return NEWDATAFORM != nullptr ? NEWDATAFORM->Loader->ArchiveWaitLimitMs : ArchiveAnswerTimeoutMs;
    };
    // -1 stands for no form and is no slot index: test for it before handing the result to
    // ReserveSeries or ReadImage.
    c.FreeSeriesSlot = [] { return NEWDATAFORM != nullptr ? NEWDATAFORM->GetFreeSeriesSlot() : -1; };
    c.ReserveSeries = [](int32_t slot, int32_t images) {
        if (NEWDATAFORM != nullptr)
            NEWDATAFORM->Loader->GetStructMem(slot, images);
    };
    c.ReadImage = [](const TQVString& fileName, int32_t slot, int32_t image) {
        if (NEWDATAFORM != nullptr)
            NEWDATAFORM->Loader->BildInSpeicher(fileName, false, slot, image, false);
    };
    c.AddImageGeometry = [](int32_t slot, int32_t image) {
        if (NEWDATAFORM != nullptr)
            NEWDATAFORM->Loader->AddScanlineInfoToStruct(slot, image);
    };
    c.AddOverlayTexts = [](int32_t slot, int32_t image, bool print) {
        if (NEWDATAFORM != nullptr)
            NEWDATAFORM->AddOverlayInfoToStruct(slot, image, print);
    };
    // The null test comes first in the &&, so without a form the answer is false and nothing is
    // dereferenced.
    c.IsAsymPixelSpacing = [](int32_t slot, int32_t image) {
        return NEWDATAFORM != nullptr && NEWDATAFORM->IsAsymPixelSpacing(slot, image);
    };
    c.ReleaseSeries = [](int32_t slot) {
        if (NEWDATAFORM != nullptr)
            NEWDATAFORM->ReleaseSeries(slot);
    };
    // Replaces folder and file list together, so names from an earlier import do not stay beside a
    // new folder; nothing is appended.
    c.SetImportFiles = [](const TQVString& folder, const std::vector<TQVString>& files) {
        if (NEWDATAFORM == nullptr)
            return;
        NEWDATAFORM->FileListBox1.Directory = folder;
        NEWDATAFORM->FileListBox1.Items = files;
    };
    // The form keeps ownership of the list: use the pointer at once and test it for null, as it
    // lives no longer than the form's member.
    c.ImportRows = []() -> TListView* { return NEWDATAFORM != nullptr ? NEWDATAFORM->lvTempList.get() : nullptr; };
    c.ReportRows = []() -> TListView* {
        return NEWDATAFORM != nullptr ? NEWDATAFORM->lvBDTListTemp.get() : nullptr;
    };
    // AddImportFile wants a variable for the size; the value is dropped here and only its return
    // value goes back, 0 without a form.
    c.AddIndexRow = [](const TQVString& fileName) {
        uint32_t size = 0;
        return NEWDATAFORM != nullptr ? NEWDATAFORM->AddImportFile(fileName, size, nullptr, 0) : 0;
    };
    c.WriteContentInv = [](const TQVString& folder) {
        return NEWDATAFORM != nullptr ? NEWDATAFORM->WriteContentInv(folder) : 0;
    };
}

std::vector<LayerHookState> TransferHookStates()
{
    const TransferProgramCalls& c = TransferCalls;
    // Written out by hand: a hook set above but not entered here works, yet does not appear in the
    // returned states.
    const layerhooks::HookMember<TransferProgramCalls> states[] = {
        DEVODIR_HOOK_STATE(c, QuerySeriesImages),
        DEVODIR_HOOK_STATE(c, CompareTreeItems),
        DEVODIR_HOOK_STATE(c, MoveNewestStudyPatientToTop),
        DEVODIR_HOOK_STATE(c, RemoveChildlessItems),
        DEVODIR_HOOK_STATE(c, FindSeriesItemInNavigator),
        DEVODIR_HOOK_STATE(c, QuerySecCaptureImageId),
        DEVODIR_HOOK_STATE(c, ArchiveWaitLimitMs),
        DEVODIR_HOOK_STATE(c, FreeSeriesSlot),
        DEVODIR_HOOK_STATE(c, ReserveSeries),
        DEVODIR_HOOK_STATE(c, ReadImage),
        DEVODIR_HOOK_STATE(c, AddImageGeometry),
        DEVODIR_HOOK_STATE(c, AddOverlayTexts),
        DEVODIR_HOOK_STATE(c, IsAsymPixelSpacing),
        DEVODIR_HOOK_STATE(c, ReleaseSeries),
        DEVODIR_HOOK_STATE(c, SetImportFiles),
        DEVODIR_HOOK_STATE(c, ImportRows),
        DEVODIR_HOOK_STATE(c, ReportRows),
        DEVODIR_HOOK_STATE(c, AddIndexRow),
        DEVODIR_HOOK_STATE(c, WriteContentInv),
    };
    std::vector<LayerHookState> result;
    AddHookStates<TransferProgramCalls>(result, "TransferCalls", c, states);
    return result;
}
