// The calls from outside and the cloud reach the controller form and the
// side panels, which stand above them, through the hooks set here.

#include "IntegrationHooks.h"

#include "CallInBridge.h"
#include "ControllerGlobals.h"
#include "OndrelUploadState.h"
#include "TApplication.h"
#include "TElTree.h"
#include "TNEWDATAFORM.h"
#include "TNEWPANELFORM.h"

#include <functional>

namespace {

// Rows of a series beyond this index are not offered.
constexpr size_t LastOndrelUploadRow = 4998;

void ForEachSidePanel(const std::function<void(TNEWPANELFORM&)>& show)
{
    for (TNEWPANELFORM* panel : SidePanels)
        if (panel != nullptr)
            show(*panel);
}

// The image files of every series in the first monitor's side panel tree, at
// most the first 4999 of a series; ends early on StopFlag. Messages are
// processed after each file.
std::vector<TQVString> FirstSidePanelSeriesFiles()
{
    std::vector<TQVString> files;
    TNEWPANELFORM* panel = SidePanels[0];
    if (panel == nullptr || panel->ElTree1 == nullptr || NEWDATAFORM == nullptr)
        return files;
    TElTreeItems& items = panel->ElTree1->Items();
    // Items are looked up again after every message loop: a handler may
    // have changed the tree or the image list meanwhile.
    for (int32_t i = 0; i < items.Count() && !StopFlag; ++i) {
        TElTreeItem* item = items.Item(i);
        auto* data = item != nullptr ? static_cast<TItemData*>(item->Data) : nullptr;
        if (!NEWDATAFORM->IsSeriesItem(data))
            continue;
        NEWDATAFORM->Loader->GetSeries(data);
        std::vector<TQVString> series;
        const SeriesImageRows& rows = NEWDATAFORM->Loader->SelectedList;
        for (size_t row = 0; row < rows.size() && row <= LastOndrelUploadRow; ++row)
            series.push_back(rows[row].File);
        for (TQVString& file : series) {
            if (StopFlag)
                break;
            files.push_back(std::move(file));
            Application->ProcessMessages();
        }
    }
    return files;
}

void ShowCloudState(TNEWPANELFORM& panel, OndrelPanelState state)
{
    switch (state) {
    case OndrelPanelState::Finished:
        panel.ShowCloudFinished();
        break;
    case OndrelPanelState::Offer:
        panel.ShowCloudNothingToUpload();
        break;
    case OndrelPanelState::Uploading:
        panel.ShowCloudPaused();
        break;
    case OndrelPanelState::PausedByUser:
        panel.ShowCloudPaused(true);
        break;
    }
}

} // namespace

void SetIntegrationHooks()
{
    CallInBringToFront = [] {
        if (NEWDATAFORM != nullptr && NEWDATAFORM->Calls.BringToFront)
            NEWDATAFORM->Calls.BringToFront();
    };
    OndrelCalls.FirstPanelSeriesFiles = FirstSidePanelSeriesFiles;
    OndrelCalls.ShowPanelChecking = [](bool checking) {
        ForEachSidePanel([checking](TNEWPANELFORM& panel) {
            if (checking)
                panel.ShowCloudChecking();
            else
                panel.ShowCloudIdle();
        });
    };
    OndrelCalls.ShowPanelState = [](OndrelPanelState state) {
        ForEachSidePanel([state](TNEWPANELFORM& panel) { ShowCloudState(panel, state); });
    };
    OndrelCalls.ShowPanelProgress = [](int32_t percent) {
        ForEachSidePanel([percent](TNEWPANELFORM& panel) { panel.ShowCloudUploading(percent); });
    };
    OndrelCalls.WindowOwner = []() -> QWidget* { return NEWDATAFORM; };
}

std::vector<LayerHookState> IntegrationHookStates()
{
    std::vector<LayerHookState> states{{"CallInBringToFront", static_cast<bool>(CallInBringToFront)}};
    const layerhooks::HookMember<OndrelProgramCalls> ondrel[] = {
        DEVODIR_HOOK_STATE(OndrelCalls, FirstPanelSeriesFiles),
        DEVODIR_HOOK_STATE(OndrelCalls, ShowPanelChecking),
        DEVODIR_HOOK_STATE(OndrelCalls, ShowPanelState),
        DEVODIR_HOOK_STATE(OndrelCalls, ShowPanelProgress),
        DEVODIR_HOOK_STATE(OndrelCalls, WindowOwner),
    };
    AddHookStates<OndrelProgramCalls>(states, "OndrelCalls", OndrelCalls, ondrel);
    return states;
}
