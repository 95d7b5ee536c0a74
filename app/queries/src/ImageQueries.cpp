// The image lists of series from the image server: one series at a time for
// GetSeries, or every series of a study in one run when it is opened, and the
// rows of both answers in the controller form's image list.

#include "ImageQueries.h"

#include "PendingSeriesQueries.h"
#include "ReportQueryCalls.h"
#include "StudyQueryCalls.h"

#include "IODQueryFrame.h"
#include "IQVDataset.h"
#include "OutputDebugString.h"
#include "QVIODServer.h"
#include "QVLog.h"
#include "QVStopWatch.h"
#include "QVTagAddress.h"
#include "RowDatasetCopy.h"
#include "RowValues.h"
#include "ScanListRows.h"
#include "SeriesRowRules.h"
#include "SettingsGlobals.h"
#include "TElTree.h"
#include "TItemData.h"

#include <cstdio>
#include <initializer_list>
#include <utility>
#include <memory>
#include <vector>

namespace {

void dropKey(IQVDataset& request, uint16_t group, uint16_t element)
{
    request.removeElement(QVTagAddress(group, element, 0));
}

void emptyKey(IQVDataset& request, uint16_t group, uint16_t element)
{
    rowvalues::Put(&request, group, element, TQVString());
}

using KeyList = std::initializer_list<std::pair<uint16_t, uint16_t>>;

void dropKeys(IQVDataset& request, KeyList keys)
{
    for (const auto& [group, element] : keys)
        dropKey(request, group, element);
}

void emptyKeys(IQVDataset& request, KeyList keys)
{
    for (const auto& [group, element] : keys)
        emptyKey(request, group, element);
}

// The image-level return keys both image requests ask for.
void putImageReturnKeys(IQVDataset& request)
{
    emptyKeys(request, {{0x9911, 0x10AC}, {0x9911, 0x10AD}, {0x0020, 0x0011}, {0x0020, 0x0013}, {0x3333, 0x1003},
                        {0x3333, 0x1004}, {0x9911, 0x10A0}, {0x9911, 0x10A1}, {0x9911, 0x10A2}, {0x9911, 0x10A3},
                        {0x9911, 0x10A4}, {0x9911, 0x10A5}, {0x9911, 0x10A6}, {0x9911, 0x10A7}, {0x9911, 0x10A8},
                        {0x9911, 0x10B1}, {0x9911, 0x10A9}, {0x9911, 0x10AA}, {0x9911, 0x10AE}, {0x9911, 0x10AF}});
}

// A non-zero series separation number travels as the match key (9913,1034);
// (9911,10B3) itself never goes out.
void moveSeparationKey(IQVDataset& request)
{
    const int32_t number = rowvalues::Int(&request, 0x9911, 0x10B3);
    if (number != 0)
        rowvalues::Put(&request, 0x9913, 0x1034, TQVString(number));
    dropKey(request, 0x9911, 0x10B3);
}

// The request of queryIODImages from the series request GetSeries made.
void completeImageRequest(IQVDataset& request)
{
    dropKey(request, 0x0008, 0x0090);
    emptyKeys(request, {{0x0008, 0x0030}, {0x0008, 0x0090}});
    dropKey(request, 0x9913, 0x1058);
    emptyKey(request, 0x0008, 0x0016);
    putImageReturnKeys(request);
    emptyKeys(request, {{0x9911, 0x10BA}, {0x9911, 0x10BB}, {0x9911, 0x10BC}});
    if (!UsesSOPInstanceAsSeries(&request))
        emptyKey(request, 0x0008, 0x0018);
    emptyKeys(request, {{0x9913, 0x1070}, {0x9913, 0x1071}, {0x9913, 0x1072}, {0x9913, 0x1033}});
    dropKeys(request, {{0x9911, 0x10B4}, {0x9911, 0x10B5}, {0x9911, 0x10B6}, {0x9913, 0x10E9}});
    moveSeparationKey(request);
    if (ReduceImageDatasets)
        dropKeys(request, {{0x0008, 0x0050}, {0x0008, 0x0090}, {0x9913, 0x1033}, {0x9911, 0x10DD}, {0x9911, 0x10C0},
                           {0x0008, 0x0020}, {0x0008, 0x0030}, {0x0010, 0x0020}, {0x0010, 0x0030}, {0x0010, 0x0040},
                           {0x0020, 0x000D}, {0x9911, 0x10BC}});
}

// The pre-query's request for one series, from a copy of its row.
void makePreRequest(TItemData& series, IQVDataset& request)
{
    if (series.HasImageRange()) {
        dropKeys(request, {{0x0020, 0x0011}, {0x0020, 0x000E}, {0x0008, 0x103E}, {0x0008, 0x0030}, {0x9911, 0x10AC},
                           {0x9911, 0x10AD}});
        emptyKey(request, 0x9911, 0x10AC);
        rowvalues::Put(&request, 0x9911, 0x10AB, "1");
    } else {
        dropKeys(request, {{0x0008, 0x0030}, {0x9911, 0x10AC}, {0x9911, 0x10AD}});
        rowvalues::Put(&request, 0x9911, 0x10AB, "0");
    }
    dropKeys(request, {{0x9911, 0x10B0}, {0x9911, 0x10B2}, {0x9911, 0x10B4}, {0x9911, 0x10B5}, {0x9911, 0x10B6}});
    moveSeparationKey(request);
    dropKey(request, 0x0008, 0x0090);
    dropKey(request, 0x9913, 0x1058);
    putImageReturnKeys(request);
    if (!UsesSOPInstanceAsSeries(&request))
        emptyKey(request, 0x0008, 0x0018);
    emptyKey(request, 0x9913, 0x1070);
    emptyKey(request, 0x9913, 0x1071);
}

bool usableServer(const QVIODServer* server)
{
    return server != nullptr && server->controlConnection && server->dataConnection;
}

// "%g" in the C locale, whatever the program's locale says.
TQVString generalNumber(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%g", value);
    TQVString result(text);
    for (char& c : result)
        if (c == ',')
            c = '.';
    return result;
}

// The controller form's image answer list; null without a controller form.
SeriesImageRows* selectedList()
{
    if (!studyquery::ControllerPresent() || !StudyQueryCalls.SelectedList)
        return nullptr;
    return StudyQueryCalls.SelectedList();
}

} // namespace

void AddImageRow(SeriesImageRows& list, IQVDataset* row)
{
    if (row == nullptr)
        return;
    const TQVString folder = rowvalues::Text(row, 0x3333, 0x1003);
    const TQVString file = rowvalues::Text(row, 0x3333, 0x1004);
    SeriesImageRow& added = list.emplace_back();
    added.SeriesNumber = rowvalues::Text(row, 0x0020, 0x0011);
    added.InstanceNumber = rowvalues::Text(row, 0x0020, 0x0013);
    added.File = folder + file;
    added.RowNumber = TQVString(ListRowNumber++);
    added.SopInstanceUid = rowvalues::Text(row, 0x0008, 0x0018);
    added.ScoutLines = rowvalues::Int(row, 0x9911, 0x10AB) == 1;
    added.Dataset = CopyRowDataset(row);
    if (file.empty())
        QV_LOG(QV_LOG_WARN, "Received Dataset with empty filename. Probably offline file.");
}

void queryIODImages(IQVDataset* request)
{
    if (request == nullptr) {
        QV_LOG(QV_LOG_ERROR, "queryIODImages: no request");
        return;
    }
    SeriesImageRows* list = selectedList();
    if (list == nullptr) {
        QV_LOG(QV_LOG_ERROR, "queryIODImages: no controller form");
        return;
    }
    const TQVString serverName = rowvalues::Text(request, 0x9917, 0x1052);
    QVStopWatch watch;
    IODQuerySetup setup;
    setup.logName = "queryIODImages";
    setup.calledName = "queryIODImages";
    setup.statusCaption = "Query Images";
    setup.serverName = serverName;
    setup.removeServerKey = true;
    setup.buildRequest = [&](IQVDataset& built) {
        completeImageRequest(built);
        watch.start();
        return true;
    };
    setup.onStart = [&] { list->clear(); };
    setup.onRow = [&](IQVDataset* row) {
        rowvalues::Put(row, 0x9917, 0x1052, serverName);
        AddImageRow(*list, row);
    };
    // The time goes to the debugger output only, never to the log.
    setup.followUp = [&] {
        const double seconds = static_cast<double>(watch.getElapsed()) * 0.001 * 0.001;
        OutputDebugStringA(("Nur query: " + generalNumber(seconds)).c_str());
    };
    RunIODQuery(setup, *request);
}

void queryIODImagesPre(TElTreeItem* studyItem)
{
    if (!PreloadImages || studyItem == nullptr || NoDatabase)
        return;
    SeriesImageRows* list = selectedList();
    if (list == nullptr)
        return;
    if (!usableServer(GetIODServer("DATA", "")))
        return;

    std::vector<TItemData*> series;
    for (int32_t c = 0; c < studyItem->Count(); ++c) {
        auto* data = static_cast<TItemData*>(studyItem->Child(c)->Data);
        if (data == nullptr || !data->IsSeries())
            continue;
        // One listed series: the study was opened before; nothing is asked.
        if (!data->ImageItems.empty())
            return;
        series.push_back(data);
    }

    // The series items are only used while the navigator tree was not
    // cleared: window messages run in the waits.
    TElTree* tree = studyquery::NavigatorTree();
    const uint64_t generation = tree != nullptr ? tree->Items().ClearGeneration() : 0;
    const auto itemsStand = [&] { return tree == nullptr || tree->Items().ClearGeneration() == generation; };

    IODQuerySetup setup;
    setup.logName = "queryIODImages Pre";
    setup.arrow = "-> ";
    // Queries not collected when this returns discard the rest of their
    // answers, so no later query reads them as its own.
    std::vector<std::unique_ptr<IODSentQuery>> sent;
    for (TItemData* item : series) {
        if (!itemsStand())
            return;
        std::unique_ptr<IQVDataset> request = CopyRowDataset(item->GetDataset());
        if (StudyQueryCalls.SetSidePanelStudyMark)
            StudyQueryCalls.SetSidePanelStudyMark(item, 0);
        else
            SetSidePanelStudyMark(item, 0);
        makePreRequest(*item, *request);
        if (!usableServer(GetIODServer("DATA", "")))
            return;
        std::unique_ptr<IODSentQuery> query = SendIODQuery(setup, *request);
        if (!query)
            return;
        sent.push_back(std::move(query));
    }

    for (size_t k = 0; k < sent.size(); ++k) {
        TItemData* item = series[k];
        setup.onStart = [&] { list->clear(); };
        setup.onRow = [&](IQVDataset* row) { AddImageRow(*list, row); };
        setup.onStop = [&] {
            if (!itemsStand())
                QV_LOG(QV_LOG_WARN, "queryIODImages Pre: the navigator tree was cleared, the list is not stored");
            else if (StudyQueryCalls.FinishImageList)
                StudyQueryCalls.FinishImageList(item);
        };
        if (sent[k]->collect(setup) != IODQueryEnd::Stopped)
            return;
    }
}
