// The mammography hanging: the right and left CC and MLO views of a study,
// and those of its prior study, into fixed viewports of one or two monitors
// by a mode; and the left-Alt toggle of a study's prior mark.

#include "TNEWDATAFORM.h"
#include "ViewportServices.h"

#include "ControllerGlobals.h"
#include "ImageLoadHandlerSupport.h"
#include "ImageStoreRecords.h"
#include "MammographyFinders.h"
#include "MammographyMode.h"
#include "MonitorLayoutCalls.h"
#include "QVLog.h"
#include "SettingsGlobals.h"
#include "SettingsMonitorRecord.h"
#include "TElTree.h"
#include "TFORM_MAIN.h"
#include "TItemData.h"

#include <array>
#include <cstddef>
#include <optional>
#include <utility>

namespace mammolayout {

using itemload::DataOf;

// The eight view slots: the current study's four, then the prior's; a
// viewport of a layout without a slot is left empty.
enum MammoSlot : uint8_t { NoView, RCC, LCC, RMLO, LMLO, PRCC, PLCC, PRMLO, PLMLO };
// The series item of each slot; NoView's stays null.
using MammoViews = std::array<TElTreeItem*, 9>;

// The current views a mode tests: when none of them exists the layout is
// applied but nothing is placed, not even a prior view.
constexpr uint8_t TestsRCC = 1 << RCC;
constexpr uint8_t TestsLCC = 1 << LCC;
constexpr uint8_t TestsRMLO = 1 << RMLO;
constexpr uint8_t TestsLMLO = 1 << LMLO;
constexpr uint8_t TestsAll = TestsRCC | TestsLCC | TestsRMLO | TestsLMLO;

// A layout of one mode: the monitor layout code and the slot of each
// viewport (row by row), per monitor; viewports not listed stay empty.
struct MammoPlacement
{
    uint8_t Tested;
    int32_t Layout;
    std::array<std::array<MammoSlot, 8>, 2> Viewports;
};

// One monitor: everything on monitor 0.
constexpr std::array<MammoPlacement, 16> OneMonitorPlacements{{
    {TestsAll, 3, {{{RCC, LCC, RMLO, LMLO}}}},
    {TestsRCC | TestsLCC, 1, {{{RCC, LCC}}}},
    {TestsRMLO | TestsLMLO, 1, {{{RMLO, LMLO}}}},
    {TestsRCC | TestsRMLO, 1, {{{RMLO, RCC}}}},
    {TestsLCC | TestsLMLO, 1, {{{LMLO, LCC}}}},
    {TestsRCC | TestsLCC, 1, {{{RCC, LCC}}}},
    {TestsRMLO | TestsLMLO, 1, {{{RMLO, LMLO}}}},
    {TestsAll, 9, {{{PRCC, RCC, LCC, PLCC, PRMLO, RMLO, LMLO, PLMLO}}}},
    {TestsRCC, 1, {{{PRCC, RCC}}}},
    {TestsLCC, 1, {{{PLCC, LCC}}}},
    {TestsRMLO, 1, {{{PRMLO, RMLO}}}},
    {TestsLMLO, 1, {{{PLMLO, LMLO}}}},
    {TestsAll, 9, {{{RMLO, RCC, LCC, LMLO, PRMLO, PRCC, PLCC, PLMLO}}}},
    {TestsAll, 10, {{{RMLO, RCC, LCC, LMLO}}}},
    {TestsAll, 9, {{{RMLO, LMLO, RCC, LCC, PRMLO, PLMLO, PRCC, PLCC}}}},
    {TestsAll, 10, {{{RMLO, LMLO, RCC, LCC}}}},
}};

// Two monitors: monitors 0 and 1.
constexpr std::array<MammoPlacement, 16> TwoMonitorPlacements{{
    {TestsAll, 1, {{{RCC, LCC}, {RMLO, LMLO}}}},
    {TestsRCC | TestsLCC, 0, {{{RCC}, {LCC}}}},
    {TestsRMLO | TestsLMLO, 0, {{{RMLO}, {LMLO}}}},
    {TestsRCC | TestsRMLO, 0, {{{RMLO}, {RCC}}}},
    {TestsLCC | TestsLMLO, 0, {{{LMLO}, {LCC}}}},
    {TestsRCC | TestsLCC, 0, {{{RCC}, {LCC}}}},
    {TestsRMLO | TestsLMLO, 0, {{{RMLO}, {LMLO}}}},
    {TestsAll, 3, {{{PRCC, RCC, PRMLO, RMLO}, {LCC, PLCC, LMLO, PLMLO}}}},
    {TestsRCC, 0, {{{PRCC}, {RCC}}}},
    {TestsLCC, 0, {{{PLCC}, {LCC}}}},
    {TestsRMLO, 0, {{{PRMLO}, {RMLO}}}},
    {TestsLMLO, 0, {{{PLMLO}, {LMLO}}}},
    {TestsAll, 3, {{{RMLO, RCC, PRMLO, PRCC}, {LCC, LMLO, PLCC, PLMLO}}}},
    {TestsAll, 1, {{{RMLO, RCC}, {LCC, LMLO}}}},
    {TestsAll, 3, {{{RMLO, LMLO, PRMLO, PLMLO}, {RCC, LCC, PRCC, PLCC}}}},
    {TestsAll, 1, {{{RMLO, LMLO}, {RCC, LCC}}}},
}};

// Mode 0 on two monitors when monitor 0 stands upright: CC over MLO.
constexpr MammoPlacement TwoMonitorUprightFour{
    TestsAll, 2, {{{RCC, RMLO}, {LCC, LMLO}}}};

bool MonitorZeroUpright()
{
    const MonitorRecord* first = MonitorTable[0].get();
    return first != nullptr && first->Height > first->Width;
}

// The placement of a mode on this machine's monitors; none for a mode
// outside 0 to 15.
std::optional<MammoPlacement> PlacementOf(int32_t mode, bool twoMonitors)
{
    if (mode < 0 || mode >= static_cast<int32_t>(OneMonitorPlacements.size()))
        return std::nullopt;
    if (!twoMonitors)
        return OneMonitorPlacements[static_cast<size_t>(mode)];
    if (mode == 0 && MonitorZeroUpright())
        return TwoMonitorUprightFour;
    return TwoMonitorPlacements[static_cast<size_t>(mode)];
}

// The mode after the loading settings: automatic layouts follow
// MammoLoadOld and MammoNoOverview, every layout the landscape settings.
int32_t AdjustedMammoMode(int32_t mode, bool automatic)
{
    if (automatic && !MammoLoadOld && (mode == 7 || mode == 12 || mode == 14))
        mode = MammoNoOverview ? 1 : 0;
    if (automatic && MammoNoOverview && (mode == 0 || mode == 13 || mode == 15))
        mode = 1;
    if (MammoLoadLandscape) {
        if (mode == 0)
            mode = 13;
        else if (mode == 7)
            mode = 12;
    }
    if (MammoLoadSameLandscape) {
        if (mode == 0)
            mode = 15;
        else if (mode == 7)
            mode = 14;
    }
    return mode;
}

// Hides viewports 0 to 8 of the first `monitors` monitors; the layout that
// follows shows those it uses.
void HideMammoViewports(const ViewerTable& viewers, int32_t monitors)
{
    for (int32_t m = 0; m < monitors && static_cast<size_t>(m) < viewers.size(); ++m) {
        for (size_t j = 0; j <= 8 && j < ViewportsPerMonitor; ++j) {
            if (TFORM_MAIN* viewer = viewers[static_cast<size_t>(m)][j])
                viewer->Hide();
        }
    }
}

// Marks the study prior when it was not, else unmarks it; every other item
// of the navigator's tree loses its mark, so one study at most is marked.
void ToggleMammoPriorMark(TNEWDATAFORM& form, TElTreeItem* item)
{
    TElTree* tree = form.NavigatorTreeCall ? form.NavigatorTreeCall() : nullptr;
    if (tree == nullptr)
        tree = item->Tree();
    TItemData* own = DataOf(item);
    const uint8_t mark = own->IsPriorStudy() ? 0 : 1;
    if (tree != nullptr) {
        const TElTreeItems& items = tree->Items();
        for (int32_t i = 0; i < items.Count(); ++i) {
            if (TItemData* data = DataOf(items.Item(i)))
                data->SetPriorStudy(0);
        }
    }
    own->SetPriorStudy(mark);
}

} // namespace mammolayout

void TNEWDATAFORM::ImageLoadHandlerMammo(TElTreeItem* item, TFORM_MAIN*, bool, int32_t mode, bool automatic)
{
    using namespace mammolayout;
    QV_LOG(QV_LOG_INFO, "ImageLoadHandler mammo called");
    TItemData* study = DataOf(item);
    if (study == nullptr)
        return;

    // Left Alt pressed since the last query: the study's prior mark instead
    // of a layout.
    if (itemopen::LeftAltKeyState(OpenCalls) == 0x8001) {
        if (IsMammoItem(study))
            ToggleMammoPriorMark(*this, item);
        itemopen::RepaintActivePage(OpenCalls);
        itemopen::SetBusyCursor(OpenCalls, false);
        itemopen::HideLoadOverlay(OpenCalls);
        return;
    }

    if (AutoExpandOnLoad)
        item->Expand(true);
    if (!IsMammoItem(study))
        return;

    itemopen::ShowLoadOverlay(OpenCalls, -1);
    itemopen::SetBusyCursor(OpenCalls, true);
    Loader->CheckIfWeCanCache(item);
    Viewports->ClearAllViewports();
    Loader->ReadMammoViews(item);
    MammographyMode = mode;
    MammographyStudyItem = item;

    for (const auto& row : Context.Viewers) {
        for (TFORM_MAIN* viewer : row) {
            if (viewer != nullptr && viewer->SeriesSlot != NO_SERIES_SLOT) {
                viewer->DrawEmptyViewport();
                viewer->SeriesSlot = NO_SERIES_SLOT;
            }
        }
    }
    ViewerGrid->SetTileLayoutOnAllViewports(1);

    MammoViews views{};
    views[RCC] = mammography::FindRightCC(item);
    views[LCC] = mammography::FindLeftCC(item);
    views[RMLO] = mammography::FindRightMLO(item);
    views[LMLO] = mammography::FindLeftMLO(item);

    if (TElTreeItem* prior = itemload::FindMammoPrior(item)) {
        Loader->ReadMammoViews(prior);
        if (TItemData* priorData = DataOf(prior); priorData != nullptr && priorData->IsOffline()) {
            itemopen::ShowOfflineRequestDialog(OpenCalls, prior);
        } else {
            if (AutoExpandOnLoad)
                prior->Expand(true);
            views[PRCC] = mammography::FindRightCC(prior);
            views[PLCC] = mammography::FindLeftCC(prior);
            views[PRMLO] = mammography::FindRightMLO(prior);
            views[PLMLO] = mammography::FindLeftMLO(prior);
        }
    }

    mode = AdjustedMammoMode(mode, automatic);
    MammographyMode = mode;

    if (MammoSwapCCMLO) {
        std::swap(views[RCC], views[RMLO]);
        std::swap(views[LCC], views[LMLO]);
        std::swap(views[PRCC], views[PRMLO]);
        std::swap(views[PLCC], views[PLMLO]);
    }

    const bool twoMonitors = MonitorCount >= 2;
    const bool noViews = views[RCC] == nullptr && views[LCC] == nullptr && views[RMLO] == nullptr
                         && views[LMLO] == nullptr;
    if (noViews) {
        // Without views the series go in tree order into monitor 0.
        if (twoMonitors) {
            HideMammoViewports(Context.Viewers, 2);
            ForceLayout = true;
        }
        SetLayoutOnMonitors(1, -1);
        ViewerGrid->SetTileLayoutOnAllViewports(1);
        for (TElTreeItem* child = item->GetFirstChild(); child != nullptr; child = child->GetNextSibling()) {
            TFORM_MAIN* target = ViewerGrid->FindFreeViewport(0);
            if (target == nullptr)
                break;
            itemopen::ImageLoadHandlerSeries(*this, child, target, true);
        }
    } else if (const std::optional<MammoPlacement> placement = PlacementOf(mode, twoMonitors)) {
        HideMammoViewports(Context.Viewers, twoMonitors ? 2 : 1);
        ForceLayout = true;
        SetLayoutOnMonitors(placement->Layout, -1);
        // A viewport hidden above keeps the tiles it had when last shown;
        // a mammogram gets the whole viewport.
        ViewerGrid->SetTileLayoutOnAllViewports(1);
        bool tested = false;
        for (const MammoSlot view : {RCC, LCC, RMLO, LMLO})
            tested = tested || ((placement->Tested & (1u << view)) != 0 && views[view] != nullptr);
        if (!tested)
            MammographyNothingShown = true;
        for (size_t m = 0; tested && m < (twoMonitors ? 2u : 1u); ++m) {
            for (size_t j = 0; j < placement->Viewports[m].size(); ++j) {
                const MammoSlot slot = placement->Viewports[m][j];
                TFORM_MAIN* target = Context.Viewers[m][j];
                if (views[slot] == nullptr || target == nullptr)
                    continue;
                itemopen::ImageLoadHandlerSeries(*this, views[slot], target, true);
            }
        }
    } else {
        QV_LOG(QV_LOG_WARN, "ImageLoadHandlerMammo: mode " << mode << " has no layout, nothing is placed");
    }

    itemopen::ReportShownStudyToServer(OpenCalls, Context.Viewers, item);
    itemopen::SetBusyCursor(OpenCalls, false);
    itemopen::HideLoadOverlay(OpenCalls);
}
