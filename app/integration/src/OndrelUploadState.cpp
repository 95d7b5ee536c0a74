#include "OndrelUploadState.h"

#include "ControllerGlobals.h"
#include "OndrelApi.h"
#include "OndrelState.h"
#include "TApplication.h"
#include "TElTree.h"
#include "TListView.h"
#include "TNEWDATAFORM.h"
#include "TNEWPANELFORM.h"

#include <functional>

bool OndrelComplete = false;
bool OndrelStarted = false;
bool OndrelActivated = false;

namespace {

// Rows of a series beyond this index are not offered.
constexpr int32_t LastOndrelUploadRow = 4998;
constexpr size_t ImageFileColumn = 4;

void ForEachSidePanel(const std::function<void(TNEWPANELFORM&)>& show)
{
    for (TNEWPANELFORM* panel : SidePanels)
        if (panel != nullptr)
            show(*panel);
}

} // namespace

std::vector<TQVString> CollectOndrelUploadFiles()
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
        NEWDATAFORM->GetSeries(data);
        std::vector<TQVString> series;
        const TListItems& rows = NEWDATAFORM->lvSelectedList->Items();
        for (int32_t row = 0; row < rows.Count() && row <= LastOndrelUploadRow; ++row)
            series.push_back(rows[row]->SubItem(ImageFileColumn));
        for (TQVString& file : series) {
            if (StopFlag)
                break;
            files.push_back(std::move(file));
            Application->ProcessMessages();
        }
    }
    return files;
}

void RefreshOndrelUploadState(OndrelApi& api)
{
    OndrelComplete = false;
    OndrelStarted = false;
    OndrelActivated = false;
    if (OndrelCurrentEmail.empty())
        return;
    bool missing = false;
    for (const TQVString& file : CollectOndrelUploadFiles()) {
        if (StopFlag)
            break;
        missing = !IsOndrelUploaded(file, OndrelCurrentEmail);
        Application->ProcessMessages();
        if (missing)
            break;
    }
    OndrelStarted = true;
    OndrelComplete = !missing;
    OndrelActivated = api.IsActivated(OndrelCurrentEmail);
}

void BeginOndrelCheck()
{
    ForEachSidePanel([](TNEWPANELFORM& panel) { panel.ShowCloudChecking(); });
}

void EndOndrelCheck()
{
    ForEachSidePanel([](TNEWPANELFORM& panel) { panel.ShowCloudIdle(); });
}

void ShowOndrelPanelState(OndrelPanelState state)
{
    ForEachSidePanel([state](TNEWPANELFORM& panel) {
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
    });
}

void ShowOndrelPanelProgress(int32_t percent)
{
    ForEachSidePanel([percent](TNEWPANELFORM& panel) { panel.ShowCloudUploading(percent); });
}
