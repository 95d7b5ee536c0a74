// The report queries: the report list of the first patient's studies, hung
// as report items under the studies, and the body of one report. Both run the
// query frame (IODQueryFrame.h) on the GUI thread.

#include "ReportQueries.h"

#include "ReportQueryCalls.h"
#include "StudyQueryCalls.h"

#include "DicomDisplayFormats.h"
#include "IODQueryFrame.h"
#include "IQVDataset.h"
#include "LayoutMetrics.h"
#include "QVDicomDataset.h"
#include "QVLog.h"
#include "QVPersonName.h"
#include "QVTextHelpers.h"
#include "RowValues.h"
#include "SettingsGlobals.h"
#include "TElTree.h"
#include "TItemData.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// The list query is skipped for a patient with more items below it.
constexpr int32_t ReportQueryItemLimit = 500;
// The separator of the accession number list: "¦" (UTF-8 of U+00A6 inside
// the program, the byte 0xA6 on the wire).
constexpr const char* AccessionSeparator = "\xC2\xA6";

// All items below the item, stopping once the count passes `limit`.
int32_t ItemsBelow(const TElTreeItem* item, int32_t limit)
{
    int32_t count = 0;
    for (int32_t i = 0; i < item->Count() && count <= limit; ++i)
        count += 1 + ItemsBelow(item->Child(i), limit - count);
    return count;
}

IQVDataset* RowOf(const TElTreeItem* item)
{
    const auto* data = item != nullptr ? static_cast<TItemData*>(item->Data) : nullptr;
    return data != nullptr ? data->GetDataset() : nullptr;
}

// The navigator tree's update mode while the report rows arrive; ended on
// every way out of the query.
class ReportRowsUpdate
{
public:
    ReportRowsUpdate() = default;
    ~ReportRowsUpdate()
    {
        if (m_tree != nullptr)
            m_tree->Items().EndUpdate();
    }
    ReportRowsUpdate(const ReportRowsUpdate&) = delete;
    ReportRowsUpdate& operator=(const ReportRowsUpdate&) = delete;

    void begin(TElTree* tree)
    {
        if (m_tree != nullptr || tree == nullptr)
            return;
        m_tree = tree;
        m_tree->Items().BeginUpdate();
    }

private:
    // The navigation window's tree, which lives until the process ends.
    TElTree* m_tree = nullptr;
};

void PutEmpty(IQVDataset& request, uint16_t element)
{
    request.removeElement(QVTagAddress(0x9913, element, 0));
    rowvalues::Put(&request, 0x9913, element, TQVString());
}

} // namespace

bool HasReportChild(TElTreeItem* item)
{
    if (item == nullptr)
        return false;
    for (int32_t i = 0; i < item->Count(); ++i)
        if (const auto* data = static_cast<TItemData*>(item->Child(i)->Data); data != nullptr && data->IsReport())
            return true;
    return false;
}

void AddReportRow(IQVDataset* row, const std::vector<TElTreeItem*>* askedStudies)
{
    if (row == nullptr)
        return;
    const TQVString accession = rowvalues::Text(row, 0x9913, 0x1020);
    if (accession.empty())
        return;
    const TQVString family = rowvalues::Text(row, 0x9913, 0x1025);
    const TQVString given = rowvalues::Text(row, 0x9913, 0x1026);
    const TQVString birthDate = rowvalues::Text(row, 0x9913, 0x1027).substr(0, 8);
    if (ComparMorvikReportNames && !ComparMorvikReportVersion.empty() &&
        QVAtoi(rowvalues::Text(row, 0x9913, 0x1028)) < QVAtoi(ComparMorvikReportVersion))
        return;
    const TQVString text = rowvalues::Text(row, 0x9913, 0x1024);
    const TQVString format = rowvalues::Text(row, 0x9913, 0x1023);
    const TQVString date = ::FormatDicomDate(rowvalues::Text(row, 0x9913, 0x1022));

    TElTree* tree = studyquery::NavigatorTree();
    TElTreeItem* patient = tree != nullptr ? tree->Items().GetFirstNode() : nullptr;
    if (patient == nullptr)
        return;
    for (int32_t i = 0; i < patient->Count(); ++i) {
        TElTreeItem* study = patient->Child(i);
        if (askedStudies != nullptr &&
            std::find(askedStudies->begin(), askedStudies->end(), study) == askedStudies->end())
            continue;
        IQVDataset* studyRow = RowOf(study);
        if (rowvalues::Text(studyRow, 0x0008, 0x0050) != accession)
            continue;
        if (ComparMorvikReportNames) {
            const QVPersonName name(rowvalues::Text(studyRow, 0x0010, 0x0010));
            const TQVString studyBirth = rowvalues::Text(studyRow, 0x0010, 0x0030).substr(0, 8);
            if (AnsiLowerCase(name.GetFamilyName()) != AnsiLowerCase(family) ||
                AnsiLowerCase(name.GetGivenName()) != AnsiLowerCase(given) ||
                AnsiLowerCase(studyBirth) != AnsiLowerCase(birthDate))
                continue;
        }
        auto record = std::make_unique<TItemData>(rowvalues::Copy(row).release());
        record->SetReport(1);
        record->SetImageStart(0);
        record->SetImageTotal(0);
        record->SetReportText(text);
        record->SetReportFormat(format);
        record->SetReportDate(date);
        TElTreeItem* item = tree->Items().AddChild(study, TQVString());
        item->Data = record.release();
        item->SetOwnerHeight(false);
        item->SetHeight(NaviRowHeight);
        item->RedrawItem(true);
    }
}

void queryIODReports()
{
    ReportRowsUpdate update;
    TElTree* tree = studyquery::NavigatorTree();
    std::vector<TElTreeItem*> asked;
    uint64_t generation = 0;

    IODQuerySetup setup;
    setup.logName = "queryIODReports";
    setup.calledName = "queryIODReports";
    setup.statusCaption = "Query Reports";
    setup.buildRequest = [&](IQVDataset& request) {
        if (!QueryTextReports || tree == nullptr)
            return false;
        TElTreeItem* patient = tree->Items().GetFirstNode();
        if (patient == nullptr || ItemsBelow(patient, ReportQueryItemLimit) > ReportQueryItemLimit)
            return false;
        TQVString list;
        for (int32_t i = 0; i < patient->Count(); ++i) {
            TElTreeItem* study = patient->Child(i);
            if (HasReportChild(study))
                continue;
            const TQVString accession = rowvalues::Text(RowOf(study), 0x0008, 0x0050);
            if (accession.empty())
                continue;
            if (!list.empty())
                list += AccessionSeparator;
            list += accession;
            asked.push_back(study);
        }
        if (list.empty())
            return false;
        update.begin(tree);
        generation = tree->Items().ClearGeneration();
        rowvalues::Put(&request, 0x9913, 0x1020, list);
        for (const uint16_t element : {0x1022, 0x1023, 0x1024})
            rowvalues::Put(&request, 0x9913, element, TQVString());
        if (ComparMorvikReportNames)
            for (const uint16_t element : {0x1025, 0x1026, 0x1027, 0x1028})
                rowvalues::Put(&request, 0x9913, element, TQVString());
        return true;
    };
    // Only the studies asked for get the rows (one that had a report item
    // already is not given the same reports again); after the tree was
    // cleared meanwhile, none of them is there any more.
    setup.onRow = [&](IQVDataset* row) {
        if (tree->Items().ClearGeneration() != generation)
            return;
        AddReportRow(row, &asked);
    };
    if (!studyquery::ControllerPresent()) {
        QV_LOG(QV_LOG_ERROR, "queryIODReports: no controller form");
        return;
    }
    QVDicomDataset request;
    RunIODQuery(setup, request);
}

IQVDataset* queryIODSingleReport(IQVDataset* row)
{
    std::unique_ptr<IQVDataset> kept;
    IODQuerySetup setup;
    setup.logName = "queryIODSingleReport";
    setup.calledName = "queryIODSingleReport";
    setup.reportQuery = true;
    setup.buildRequest = [&](IQVDataset& request) {
        if (row == nullptr) {
            QV_LOG(QV_LOG_ERROR, "queryIODSingleReport: no report row");
            return false;
        }
        for (const uint16_t element : {0x1022, 0x1021, 0x1025, 0x1026, 0x1027, 0x1028})
            PutEmpty(request, element);
        return true;
    };
    setup.takeRow = [&](std::unique_ptr<IQVDataset> answer) { kept = std::move(answer); };
    // A copy goes out: the item's row stays as it is when no answer comes,
    // so a later open asks again.
    std::unique_ptr<IQVDataset> request = row != nullptr ? rowvalues::Copy(row) : std::make_unique<QVDicomDataset>();
    if (RunIODQuery(setup, *request) != IODQueryEnd::Stopped)
        return nullptr;
    return kept.release();
}
