// The hanging protocol queries on the query frame, filling the hanging
// manager's lists and pages.

#include "HangingQueries.h"

#include "HangingCalls.h"
#include "HangingRecord.h"
#include "IODQueryFrame.h"
#include "IQVDataset.h"
#include "QVDicomDataset.h"
#include "QVLog.h"
#include "QVTextHelpers.h"
#include "RowValues.h"
#include "SettingsGlobals.h"
#include "TElPageControl.h"
#include "THangings.h"
#include "TIODStatusForm.h"
#include "TzComboBox.h"

#include <memory>
#include <string>

namespace {

constexpr uint16_t HangingGroup = 0x9913;
constexpr uint16_t IdKey = 0x1080;
constexpr uint16_t UserKey = 0x1081;
// The order of these numbers matters: RunListQuery counts from ModalityKey up to the element it
// asks for, so each list is narrowed by the ones before it.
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

// A missing argument and a missing element both give an empty text, so the key is still sent, but
// without a value.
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
        // The check comes before clear(), because the clearing functions use Hangings without
        // testing it.
        if (!HangingEnabled || Hangings == nullptr)
            return false;
        PutKey(request, UserKey, HangingUserKey());
        // For the device list (0x1084) this copies modality and description from the argument; for
        // the study list (0x1083) just the modality. For the modality list the loop does not run,
        // so its null argument is not read.
        for (uint16_t key = ModalityKey; key < element; ++key)
            PutKey(request, key, ArgumentText(argument, key));
        PutKey(request, element, TQVString());
        clear();
        return true;
    };
    setup.onRow = [element, list, skipEmpty](IQVDataset* row) {
        const auto value = rowvalues::Find(row, HangingGroup, element);
        // Hangings is tested again for each row, since the window may have gone while the query
        // waited.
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

void queryIODHanging_Modality()
{
    // The study and device lists depend on the modality, so they are emptied with it; the queries
    // below clear just their own list and what follows it.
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
    // Both functions refer to the local generation, so they may run only while this function has
    // not returned.
    setup.buildRequest = [argument, &generation](IQVDataset& request) {
        if (!HangingEnabled || Hangings == nullptr)
            return false;
        PutKey(request, IdKey, TQVString());
        PutKey(request, UserKey, HangingUserKey());
        for (uint16_t key : {ModalityKey, DescriptionKey, DeviceKey})
            PutKey(request, key, ArgumentText(argument, key));
        PutKey(request, LayoutKey, TQVString());
        Hangings->ClearLayoutPages();
        // The number is read after the clearing, so that it stands for the emptied pages this
        // query is to fill.
        generation = Hangings->LayoutGeneration();
        return true;
    };
    // Each row goes to a page of its own, which owns it from then on.
    setup.takeRow = [&generation](std::unique_ptr<IQVDataset> row) {
        auto* record = dynamic_cast<QVDicomDataset*>(row.get());
        if (record == nullptr || Hangings == nullptr || Hangings->LayoutGeneration() != generation)
            return;
        // The row is released only after the cast and the generation check, so a refused row is
        // still freed by its own pointer. From here to the next line record is the sole owner.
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
    // The count is 42 keys here, 4 times 9 in group 0x9917, then 18 and 18, which makes 114.
    // Element 0x10CD is left out between the last two ranges.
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

// Sends one query per layout page, one after the other in page order, and shows each answer on the
// page it was asked for. It relies on the pages made by queryIODHanging_Series, whose records hold
// the ids.
void queryIODHanging_ViewPorts()
{
    QV_LOG(QV_LOG_TRACE, "queryIODHanging_ViewPorts called");
    if (NoDatabase || !HangingEnabled || Hangings == nullptr)
        return;
    const int64_t generation = Hangings->LayoutGeneration();
    // A rebuild during one page's wait changes the generation and ends the loop, as the remaining
    // indexes would belong to other pages.
    for (int32_t i = 0; Hangings->LayoutGeneration() == generation && i < Hangings->ElPageControl1->PageCount();
         ++i) {
        TElTabSheet* page = Hangings->ElPageControl1->Pages(i);
        QVDicomDataset request;
        const auto id = rowvalues::Find(THangings::PageRecord(page), HangingGroup, IdKey);
        // The id is sent as a plain number, so "007" goes out as "7". A page without an id asks
        // for -1, so the key is not left empty.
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
        // Declared inside the loop, so each page may take one record; a further one is logged and
        // freed with its row.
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
        // The next page is asked for only after a query that ended as Stopped. If one could not be
        // sent or ended in another way, the remaining pages are not queried.
        if (!sent || sent->collect(setup) != IODQueryEnd::Stopped)
            return;
    }
}
