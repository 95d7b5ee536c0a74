// The scan form and the image password dialog reach the controller form's
// lists, its file reading and the navigator's series rows through ImportCalls,
// set here.

#include "ImportHooks.h"

#include "ImportProgramCalls.h"
#include "StartScreen.h"
#include "TListView.h"
#include "TNEWDATAFORM.h"

// Fills the ImportCalls table with lambdas that forward to the controller form or the start
// screen. They capture nothing and read the global pointer at each call, so the hooks can be set
// before the form exists. While that pointer is null, a call returns null, 0 or an empty string,
// or does nothing. ImportHookStates reports on the same eight members, so a hook added here needs
// an entry there too.
void SetImportHooks()
{
    ImportProgramCalls& c = ImportCalls;
    // The pointer is borrowed: the form's smart pointer keeps ownership, so callers must not
    // delete the list.
    c.ReportRows = []() -> TListView* { return NEWDATAFORM != nullptr ? NEWDATAFORM->lvBDTListTemp.get() : nullptr; };
    c.ReadWrappedObject = [](const TQVString& fileName) {
        return NEWDATAFORM != nullptr ? NEWDATAFORM->ReadWrappedObject(fileName) : 0;
    };
    // Without a form, size keeps the value the caller gave it and the result is 0.
    c.AddImportFile = [](const TQVString& fileName, uint32_t& size, TListView* target, uint8_t offline) {
        return NEWDATAFORM != nullptr ? NEWDATAFORM->AddImportFile(fileName, size, target, offline) : 0;
    };
    c.HideStartScreen = [] {
        if (StartScreen != nullptr && StartScreen->Visible())
            StartScreen->Hide();
    };
    c.KeepToolFormOnTop = [](HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        if (NEWDATAFORM != nullptr)
            NEWDATAFORM->KeepToolFormOnTop(window, message, wParam, lParam);
    };
    c.FindBestThumbnail = [](TListItem* row, const SeriesThumbnailIndex& index) {
        return NEWDATAFORM != nullptr ? NEWDATAFORM->FindBestThumbnail(row, index) : TQVString();
    };
    c.DefaultThumbnailPath = [](const TQVString& file) {
        return NEWDATAFORM != nullptr ? NEWDATAFORM->DefaultThumbnailPath(file) : TQVString();
    };
    c.InsertSeriesRow = [](IQVDataset* row, TElTree* tree, TInsertOptions* options) {
        if (NEWDATAFORM != nullptr)
            NEWDATAFORM->InsertSeriesRow(row, tree, options);
    };
}

std::vector<LayerHookState> ImportHookStates()
{
    const ImportProgramCalls& c = ImportCalls;
    // Each hook is listed by hand, so one left out here would be missing from the report without a
    // build error.
    const layerhooks::HookMember<ImportProgramCalls> states[] = {
        DEVODIR_HOOK_STATE(c, ReportRows),           DEVODIR_HOOK_STATE(c, ReadWrappedObject),
        DEVODIR_HOOK_STATE(c, AddImportFile),        DEVODIR_HOOK_STATE(c, HideStartScreen),
        DEVODIR_HOOK_STATE(c, KeepToolFormOnTop),    DEVODIR_HOOK_STATE(c, FindBestThumbnail),
        DEVODIR_HOOK_STATE(c, DefaultThumbnailPath), DEVODIR_HOOK_STATE(c, InsertSeriesRow),
    };
    std::vector<LayerHookState> result;
    AddHookStates<ImportProgramCalls>(result, "ImportCalls", c, states);
    return result;
}
