// The hanging protocols of a study: their reading from the server into the
// hanging manager (the hanging queries), the reset of its hanging state, the
// matcher that makes its hanging sets from the manager's pages, and the
// display of the sets on the monitors (a set's viewport layout, tile
// layouts, placed series and their Options).

#include "ControllerGlobals.h"
#include "HangingMatching.h"
#include "HangingQueries.h"
#include "HangingRecord.h"
#include "ImageLoadHandlerSupport.h"
#include "ImageStoreRecords.h"
#include "IODQueryFrame.h"
#include "IQVDataset.h"
#include "ItemOpenCalls.h"
#include "LeadBitmap.h"
#include "QVDicomDataset.h"
#include "QVLog.h"
#include "QVTextHelpers.h"
#include "RisUser.h"
#include "RowValues.h"
#include "SettingsGlobals.h"
#include "StoredOrientation.h"
#include "TDataMan.h"
#include "TElPageControl.h"
#include "TElTree.h"
#include "TFORM_MAIN.h"
#include "THangings.h"
#include "TIODStatusForm.h"
#include "TItemData.h"
#include "TNEWDATAFORM.h"
#include "TzComboBox.h"

#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace {

// The busy cursor from its start, and the loading overlay, until the
// hanging display ends, however it ends.
class HangingLoadScope
{
public:
    explicit HangingLoadScope(TNEWDATAFORM& form) : m_form(form) { itemopen::SetBusyCursor(m_form, true); }
    ~HangingLoadScope()
    {
        itemopen::SetBusyCursor(m_form, false);
        itemopen::HideLoadOverlay(m_form);
    }
    HangingLoadScope(const HangingLoadScope&) = delete;
    HangingLoadScope& operator=(const HangingLoadScope&) = delete;

private:
    TNEWDATAFORM& m_form;
};

// Options bits.
constexpr int32_t OptionSync = 1;
constexpr int32_t OptionTurnPlus90 = 2;
constexpr int32_t OptionTurnMinus90 = 4;
// The two mirrors are named as the band's buttons are: the vertical flip puts
// the top at the bottom, the horizontal mirror exchanges left and right.
constexpr int32_t OptionVerticalFlip = 8;
constexpr int32_t OptionHorizontalMirror = 16;
constexpr int32_t OptionInvert = 32;

TFORM_MAIN* HangingViewer(int32_t monitor, int32_t viewport)
{
    if (monitor < 0 || static_cast<size_t>(monitor) >= ViewportGrid.size() || viewport < 1
        || static_cast<size_t>(viewport) > ViewportsPerMonitor)
        return nullptr;
    return ViewportGrid[static_cast<size_t>(monitor)][static_cast<size_t>(viewport - 1)];
}

// The frame's display bitmap when it has been built, else null.
BITMAPHANDLE* BuiltHangingBitmap(TDataMan& store, int32_t slot, int32_t image, int32_t frame)
{
    BITMAPHANDLE* bitmap = store.GetLeadBitmap(slot, image, frame);
    return bitmap != nullptr && bitmap->IsAllocated() ? bitmap : nullptr;
}

// Image 1's orientation values changed by the operation, then given to
// every image of the series. Frames already built are turned from their
// image's former state into the new one (the loading turns the others from
// the values).
void PermuteSeriesOrientation(TDataMan& store, int32_t slot, int32_t images, OrientationOperation operation)
{
    DataChange* first = store.GetDataChange(slot, 1);
    if (first == nullptr)
        return;
    OrientationValues values{};
    for (int i = 0; i < DataChange::ORIENTATION_SLOTS; ++i)
        values[i] = first->Orientation[i];
    PermuteOrientation(values, operation);
    const OrientationState state = OrientationStateOf(values);
    for (int32_t image = 1; image <= images; ++image) {
        DataChange* change = store.GetDataChange(slot, image);
        if (change == nullptr)
            continue;
        OrientationValues former{};
        for (int i = 0; i < DataChange::ORIENTATION_SLOTS; ++i)
            former[i] = change->Orientation[i];
        const OrientationState before = OrientationStateOf(former);
        for (int32_t frame = 0; frame < change->FrameCount; ++frame)
            if (BITMAPHANDLE* bitmap = BuiltHangingBitmap(store, slot, image, frame)) {
                UndoOrientationState(bitmap, before);
                ApplyOrientationState(bitmap, state);
            }
        if (IsQuarterTurnState(before) != IsQuarterTurnState(state))
            if (tagData* header = store.HasDataStruct(slot, image))
                std::swap(header->DisplayWidth, header->DisplayHeight);
        for (int i = 0; i < DataChange::ORIENTATION_SLOTS; ++i)
            change->Orientation[i] = values[i];
    }
}

} // namespace

bool TNEWDATAFORM::ReadStudyHangings(TElTreeItem* studyItem)
{
    if (Hangings == nullptr)
        return false;
    Hangings->zcMod->clear();
    Hangings->zcStudy->clear();
    Hangings->zcDev->clear();
    Hangings->ClearLayoutPages();
    Hangings->AddBlankPage();
    TItemData* data = studyItem != nullptr ? itemload::DataOf(studyItem) : nullptr;
    if (!IsStudyItem(data))
        return false;
    const TQVString modality = GetModality(data);
    const TQVString description = GetStudyDescriptionText(data);
    const TQVString device = GetDeviceName(data);

    queryIODHanging_Modality();
    const int32_t modalityIndex = Hangings->zcMod->IndexOf(modality);
    if (modalityIndex < 0)
        return false;
    Hangings->zcMod->SetItemIndex(modalityIndex);

    QVDicomDataset studyRequest;
    rowvalues::Put(&studyRequest, 0x9913, 0x1082, Hangings->zcMod->Text());
    queryIODHanging_Study(&studyRequest);
    const int32_t descriptionIndex = Hangings->zcStudy->IndexOf(description);
    if (descriptionIndex < 0)
        return false;
    Hangings->zcStudy->SetItemIndex(descriptionIndex);

    QVDicomDataset deviceRequest;
    rowvalues::Put(&deviceRequest, 0x9913, 0x1082, Hangings->zcMod->Text());
    rowvalues::Put(&deviceRequest, 0x9913, 0x1083, Hangings->zcStudy->Text());
    queryIODHanging_Device(&deviceRequest);
    int32_t deviceIndex = Hangings->zcDev->IndexOf(device);
    if (deviceIndex < 0)
        deviceIndex = Hangings->zcDev->IndexOf("Alle Geräte");
    if (deviceIndex < 0)
        return false;
    Hangings->zcDev->SetItemIndex(deviceIndex);

    // Choosing from code runs no change handler: the rows are read here.
    Hangings->zcDevChange();
    return true;
}

void TNEWDATAFORM::ResetHangingSets(TElTreeItem* studyItem)
{
    TItemData* study = itemload::DataOf(studyItem);
    if (study == nullptr)
        return;
    auto& sets = study->HangingDatasets;
    while (!sets.empty()) {
        IQVDataset* set = sets.front();
        // A set listed twice is deleted once.
        sets.remove(set);
        delete set;
    }
    study->NextHanging = 0;
    for (int32_t k = 0; k < studyItem->Count(); ++k)
        if (TItemData* child = itemload::DataOf(studyItem->Child(k))) {
            child->HangingMatched = 0;
            child->HangingPlaced = 0;
        }
}

void TNEWDATAFORM::ApplyHangingProtocols(TElTreeItem* studyItem)
{
    TItemData* study = itemload::DataOf(studyItem);
    if (study == nullptr)
        return;
    ResetHangingSets(studyItem);

    // Four sets for every protocol on the manager's pages, in page order.
    for (int32_t p = 0; Hangings != nullptr && p < Hangings->ElPageControl1->PageCount(); ++p) {
        QVDicomDataset* row = THangings::PageRecord(Hangings->ElPageControl1->Pages(p));
        if (row == nullptr)
            continue;
        for (int32_t monitor = 1; monitor <= HangingMonitorCount; ++monitor)
            study->HangingDatasets.push_back(MakeHangingSet(*row, monitor).release());
    }
    // A set without any tile layout shows nothing: it goes before the rules
    // run, so that no series is claimed by a viewport that is never shown.
    RemoveEmptyHangingSets(studyItem);

    for (int32_t pass = 0; pass < 3; ++pass)
        for (int32_t k = 0; k < studyItem->Count(); ++k)
            if (IsSeriesItem(itemload::DataOf(studyItem->Child(k))))
                PlaceSeriesByRule(studyItem, studyItem->Child(k), k);
    RemoveEmptyHangingSets(studyItem);

    int32_t unplaced = CountUnplacedSeries(studyItem);
    while (unplaced > 0) {
        for (int32_t k = 0; k < studyItem->Count(); ++k) {
            TItemData* child = itemload::DataOf(studyItem->Child(k));
            if (IsSeriesItem(child) && child->HangingMatched == 0)
                PlaceSeriesInEmptyViewport(studyItem, studyItem->Child(k), k);
        }
        unplaced = CountUnplacedSeries(studyItem);
        if (unplaced > 0) {
            const int32_t layout =
                study->HangingDatasets.empty() ? 0 : ReadMonitorLayout(*study->HangingDatasets.back(), 1);
            study->HangingDatasets.push_back(MakeOverflowSet(layout).release());
        }
    }
    RemoveEmptyHangingSets(studyItem);
}

void TNEWDATAFORM::ImageLoadHandlerHanging(TElTreeItem* item, TFORM_MAIN* viewer, bool)
{
    QV_LOG(QV_LOG_INFO, "ImageLoadHandler hanging called");
    TItemData* study = itemload::DataOf(item);
    if (study == nullptr)
        return;
    itemopen::ShowLoadOverlay(*this, -1);
    // The overlay and the busy cursor go on every way out, an exception
    // from loading a series included (it still reaches the caller).
    HangingLoadScope scope(*this);
    if (AutoExpandOnLoad)
        item->Expand(true);

    // The set at the study's index, which moves on past it; none when the
    // list ends there.
    auto nextSet = [study]() -> IQVDataset* {
        if (study->NextHanging < 0 || study->NextHanging >= static_cast<int32_t>(study->HangingDatasets.size()))
            return nullptr;
        auto it = study->HangingDatasets.begin();
        std::advance(it, study->NextHanging);
        ++study->NextHanging;
        return *it;
    };
    if (viewer == nullptr) {
        ClearAllViewports();
        // Print pages keep their viewers, as the clearing keeps them.
        for (int32_t m = 0; m < MonitorCount && static_cast<size_t>(m) < ViewportGrid.size(); ++m)
            for (TFORM_MAIN* window : ViewportGrid[static_cast<size_t>(m)])
                if (window != nullptr && window->SeriesSlot != NO_SERIES_SLOT) {
                    window->DrawEmptyViewport();
                    window->SeriesSlot = NO_SERIES_SLOT;
                }
        for (int32_t m = 0; m < MonitorCount; ++m)
            if (IQVDataset* set = nextSet())
                ApplyHangingSetToMonitor(item, m, set);
    } else {
        const int32_t monitor = viewer->MonitorIndex;
        ClearMonitorViewports(monitor);
        if (IQVDataset* set = nextSet())
            ApplyHangingSetToMonitor(item, monitor, set);
    }

    // Image 1 of every placed series that is not in memory yet.
    TFORM_MAIN* last = nullptr;
    for (int32_t m = 0; m < MonitorCount && static_cast<size_t>(m) < ViewportGrid.size(); ++m)
        for (TFORM_MAIN* window : ViewportGrid[static_cast<size_t>(m)])
            if (window != nullptr && window->SeriesSlot != NO_SERIES_SLOT && DataMan != nullptr
                && DataMan->PeekHDO(window->SeriesSlot, 1) == nullptr) {
                LoadViewportSeries(window);
                last = window;
            }
    if (last != nullptr && last->SeriesSlot != NO_SERIES_SLOT) {
        if (DataChange* first = DataMan->GetDataChange(last->SeriesSlot, 1))
            first->ActiveImage = true;
        SelectViewport(last, nullptr, true, true);
        last->DrawTileFrames();
    }
    itemopen::RepaintActivePage(*this);
    itemopen::ReportShownStudyToServer(*this, item);
    PrefetchShownSeries();
}

bool TNEWDATAFORM::HasOptionBits(int32_t bits, int32_t options)
{
    return (options & bits) == bits;
}

void TNEWDATAFORM::ApplyHangingSetToMonitor(TElTreeItem* studyItem, int32_t monitor, IQVDataset* hangingSet)
{
    QV_LOG(QV_LOG_INFO, "ImageLoadHandler hanging monitor called");
    if (studyItem == nullptr || hangingSet == nullptr)
        return;
    SetMonitorLayout(monitor, ReadMonitorLayout(*hangingSet, 1));
    // Every viewport of the set, those the layout hides too.
    for (int32_t m = 1; m <= HangingViewportCount; ++m)
        if (TFORM_MAIN* viewer = HangingViewer(monitor, m))
            viewer->LayoutTiles(ReadTileLayout(*hangingSet, 1, m));
    for (int32_t m = 1; m <= HangingViewportCount; ++m) {
        const std::optional<int32_t> index = ReadPlacedSeries(*hangingSet, m);
        TFORM_MAIN* viewer = HangingViewer(monitor, m);
        // An index that names no child of the study leaves the viewport open.
        TElTreeItem* child = index ? studyItem->Child(*index) : nullptr;
        if (child == nullptr || viewer == nullptr)
            continue;
        itemopen::ImageLoadHandlerSeries(*this, child, viewer, false);
        if (viewer->SeriesSlot != NO_SERIES_SLOT)
            ApplyViewportOptions(viewer, ReadViewportOptions(*hangingSet, 1, m));
    }
    RepaintSyncedViewports();
}

void TNEWDATAFORM::ApplyViewportOptions(TFORM_MAIN* viewer, int32_t options)
{
    if (viewer == nullptr || DataMan == nullptr)
        return;
    const int32_t slot = viewer->SeriesSlot;
    SerieBilder* series = slot >= 0 && slot < NO_SERIES_SLOT ? DataMan->HasSerieBilder(slot) : nullptr;
    if (series == nullptr)
        return;
    const int32_t images = series->ImageCount;
    series->SyncScroll = HasOptionBits(OptionSync, options);
    if (HasOptionBits(OptionInvert, options))
        for (int32_t image = 1; image <= images; ++image) {
            DataChange* change = DataMan->GetDataChange(slot, image);
            if (change == nullptr || change->Inverted)
                continue;
            // Frames built already are inverted here, the others by the
            // loading from the flag.
            for (int32_t frame = 0; frame < change->FrameCount; ++frame)
                if (BITMAPHANDLE* bitmap = BuiltHangingBitmap(*DataMan, slot, image, frame))
                    L_InvertBitmap(bitmap);
            change->Inverted = true;
        }
    // Turns before mirrors: the save form writes a turned and mirrored image
    // as "turn, then mirror", so this order shows it as it was saved.
    const std::pair<int32_t, OrientationOperation> steps[] = {
        {OptionTurnPlus90, OrientationOperation::TurnPlus90},
        {OptionTurnMinus90, OrientationOperation::TurnMinus90},
        {OptionVerticalFlip, OrientationOperation::Reverse},
        {OptionHorizontalMirror, OrientationOperation::Flip},
    };
    bool changed = HasOptionBits(OptionInvert, options);
    for (const auto& [bit, operation] : steps)
        if (HasOptionBits(bit, options)) {
            PermuteSeriesOrientation(*DataMan, slot, images, operation);
            changed = true;
        }
    if (changed) {
        viewer->FreePaintDC();
        viewer->RepaintTiles(0, true);
    }
}

// ---- the hanging queries -----------------------------------------------------

namespace {

constexpr uint16_t HangingGroup = 0x9913;
constexpr uint16_t IdKey = 0x1080;
constexpr uint16_t UserKey = 0x1081;
constexpr uint16_t ModalityKey = 0x1082;
constexpr uint16_t DescriptionKey = 0x1083;
constexpr uint16_t DeviceKey = 0x1084;
constexpr uint16_t LayoutKey = 0x1085;

IODQuerySetup HangingSetup(const char* calledName)
{
    IODQuerySetup setup;
    setup.kind = "DEFAULT";
    setup.logName = "queryIODHanging";
    setup.calledName = calledName;
    setup.statusCaption = "Query Hangings";
    setup.invalidMarkerLevel = HangingInvalidMarkerLevel;
    return setup;
}

TQVString ArgumentText(IQVDataset* argument, uint16_t element)
{
    if (argument == nullptr)
        return {};
    return rowvalues::Find(argument, HangingGroup, element).value_or(TQVString());
}

void PutKey(IQVDataset& request, uint16_t element, const TQVString& value)
{
    rowvalues::Put(&request, HangingGroup, element, value);
}

// One of the list queries: each row's value of `element` added to `list`
// (empty values too unless `skipEmpty`); `clear` empties the lists first.
void RunListQuery(const char* calledName, IQVDataset* argument, uint16_t element, TzComboBox* THangings::*list,
                  bool skipEmpty, void (*clear)())
{
    IODQuerySetup setup = HangingSetup(calledName);
    setup.buildRequest = [argument, element, clear](IQVDataset& request) {
        if (!HangingEnabled || Hangings == nullptr)
            return false;
        PutKey(request, UserKey, HangingUserKey());
        for (uint16_t key = ModalityKey; key < element; ++key)
            PutKey(request, key, ArgumentText(argument, key));
        PutKey(request, element, TQVString());
        clear();
        return true;
    };
    setup.onRow = [element, list, skipEmpty](IQVDataset* row) {
        const auto value = rowvalues::Find(row, HangingGroup, element);
        if (!value || (skipEmpty && value->empty()) || Hangings == nullptr)
            return;
        // A list's first entry would become the chosen one: the choice is
        // the reading's or the user's.
        TzComboBox* target = Hangings->*list;
        const int32_t chosen = target->ItemIndex();
        target->AddItem(*value);
        target->SetItemIndex(chosen);
    };
    QVDicomDataset request;
    RunIODQuery(setup, request);
}

} // namespace

TQVString HangingUserKey()
{
    return SingleUserHanging ? std::to_string(CurrentRisUserID) : TQVString("-1");
}

void queryIODHanging_Modality()
{
    RunListQuery("queryIODHanging_Modality", nullptr, ModalityKey, &THangings::zcMod, false, [] {
        Hangings->zcMod->clear();
        Hangings->zcStudy->clear();
        Hangings->zcDev->clear();
    });
}

void queryIODHanging_Study(IQVDataset* request)
{
    RunListQuery("queryIODHanging_Study", request, DescriptionKey, &THangings::zcStudy, false, [] {
        Hangings->zcStudy->clear();
        Hangings->zcDev->clear();
    });
}

void queryIODHanging_Device(IQVDataset* request)
{
    RunListQuery("queryIODHanging_Device", request, DeviceKey, &THangings::zcDev, true,
                 [] { Hangings->zcDev->clear(); });
}

void queryIODHanging_Series(IQVDataset* argument)
{
    IODQuerySetup setup = HangingSetup("queryIODHanging_Series");
    // Pages rebuilt inside the wait (a list chosen meanwhile) are the newer
    // query's: the rows of this one go to none of them.
    int64_t generation = -1;
    setup.buildRequest = [argument, &generation](IQVDataset& request) {
        if (!HangingEnabled || Hangings == nullptr)
            return false;
        PutKey(request, IdKey, TQVString());
        PutKey(request, UserKey, HangingUserKey());
        for (uint16_t key : {ModalityKey, DescriptionKey, DeviceKey})
            PutKey(request, key, ArgumentText(argument, key));
        PutKey(request, LayoutKey, TQVString());
        Hangings->ClearLayoutPages();
        generation = Hangings->LayoutGeneration();
        return true;
    };
    // Each row goes to a page of its own, which owns it from then on.
    setup.takeRow = [&generation](std::unique_ptr<IQVDataset> row) {
        auto* record = dynamic_cast<QVDicomDataset*>(row.get());
        if (record == nullptr || Hangings == nullptr || Hangings->LayoutGeneration() != generation)
            return;
        row.release();
        Hangings->AddLayoutPage(std::unique_ptr<QVDicomDataset>(record));
    };
    QVDicomDataset request;
    RunIODQuery(setup, request);
}

namespace {

// The 114 return keys of the viewport record, after the id.
void PutViewportKeys(IQVDataset& request)
{
    for (uint16_t e = 0x1091; e <= 0x10BA; ++e)
        PutKey(request, e, TQVString());
    for (uint16_t tens : {0x1000, 0x1010, 0x1020, 0x1030})
        for (uint16_t e = 1; e <= 9; ++e)
            rowvalues::Put(&request, 0x9917, static_cast<uint16_t>(tens + e), TQVString());
    for (uint16_t e = 0x10BB; e <= 0x10CC; ++e)
        PutKey(request, e, TQVString());
    for (uint16_t e = 0x10CE; e <= 0x10DF; ++e)
        PutKey(request, e, TQVString());
}

} // namespace

void queryIODHanging_ViewPorts()
{
    QV_LOG(QV_LOG_TRACE, "queryIODHanging_ViewPorts called");
    if (NoDatabase || !HangingEnabled || Hangings == nullptr)
        return;
    const int64_t generation = Hangings->LayoutGeneration();
    for (int32_t i = 0; Hangings->LayoutGeneration() == generation && i < Hangings->ElPageControl1->PageCount();
         ++i) {
        TElTabSheet* page = Hangings->ElPageControl1->Pages(i);
        QVDicomDataset request;
        const auto id = rowvalues::Find(THangings::PageRecord(page), HangingGroup, IdKey);
        PutKey(request, IdKey, id ? std::to_string(QVAtoi(*id)) : TQVString("-1"));
        PutViewportKeys(request);

        const TQVString dump = PrintedDataset(&request);
        QV_LOG(QV_LOG_DEBUG, "queryIODHanging_ViewPorts -> query: \n" << dump << "\n");
        QueryEntryHandle entry = 0;
        if (IODStatusForm != nullptr)
            entry = IODStatusForm->AddQueryEntry("Query Hangings", dump);

        IODQuerySetup setup;
        setup.kind = "DEFAULT";
        setup.logName = "queryIODHanging_ViewPorts";
        setup.invalidMarkerLevel = HangingInvalidMarkerLevel;
        bool shown = false;
        // The page may have gone with a rebuild inside the wait: the
        // generation says so before the page is touched.
        setup.takeRow = [page, generation, &shown](std::unique_ptr<IQVDataset> row) {
            if (Hangings == nullptr || Hangings->LayoutGeneration() != generation)
                return;
            if (shown) {
                QV_LOG(QV_LOG_WARN, "queryIODHanging_ViewPorts -> a further record for one page ignored");
                return;
            }
            auto* record = dynamic_cast<QVDicomDataset*>(row.get());
            if (record == nullptr)
                return;
            row.release();
            shown = true;
            Hangings->ShowLayout(page, std::unique_ptr<QVDicomDataset>(record));
        };
        const std::unique_ptr<IODSentQuery> sent = SendIODQuery(setup, request, entry);
        if (!sent || sent->collect(setup) != IODQueryEnd::Stopped)
            return;
    }
}
