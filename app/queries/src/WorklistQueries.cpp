/*
 * Fetches the worklists and their studies in three queries, each an IODQuerySetup of callbacks
 * handed to RunIODQuery. The first fills the navigator's combo and the controller's dataset
 * vector. A combo entry's text yields the list id through GetWPListID; queryIODWPStudies turns
 * such an id into study numbers and passes them to queryIODWPListsfromStudyIDs, whose rows end up
 * in ElTree2. Some callbacks capture locals by reference, so they may run only while RunIODQuery
 * is running.
 */
#include "WorklistQueries.h"

#include "StudyQueryCalls.h"

#include "ControllerGlobals.h"
#include "DicomDisplayFormats.h"
#include "IODQueryFrame.h"
#include "IQVDataset.h"
#include "QVDicomDataset.h"
#include "QVLog.h"
#include "QVTextHelpers.h"
#include "RowValues.h"
#include "SettingsGlobals.h"
#include "TElPageControl.h"
#include "TElTree.h"
#include "TItemData.h"
#include "TNavigationForm.h"
#include "TzComboBox.h"

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

namespace {

constexpr const char* WorklistCaption = "Query WP Lists";

// Without a value the element is a return key the answer should fill; with one it selects, as the
// list id does in (9913,1054).
void PutWorklistKey(IQVDataset& request, uint16_t group, uint16_t element, const TQVString& value = TQVString())
{
    rowvalues::Put(&request, group, element, value);
}

// Every run of blanks becomes one blank.
TQVString SingleBlanks(const TQVString& text)
{
    TQVString result;
    for (const char c : text) {
        // The first blank of a run stays, even at the start: "  a  b" becomes " a b". Tabs are not
        // blanks here.
        if (c == ' ' && !result.empty() && result.back() == ' ')
            continue;
        result += c;
    }
    return result;
}

// Studies that are no images to report.
bool IsWorklistSkippedModality(const TQVString& modality)
{
    // Compared whole and case-sensitively, so an empty modality is not skipped.
    static const std::array<const char*, 5> Skipped = {"SR", "PR", "RTDOSE", "RTSTRUCT", "RTPLAN"};
    return std::any_of(Skipped.begin(), Skipped.end(), [&](const char* m) { return modality == m; });
}

// One study row of the list answer into the list tree (or merged into the
// row of its patient).
void AddWorklistStudyRow(std::unique_ptr<IQVDataset> row)
{
    TNavigationForm* navigator = NavigationForm;
    if (navigator == nullptr || navigator->ElTree2 == nullptr)
        return;
    const std::optional<TQVString> name = rowvalues::Find(row.get(), 0x0010, 0x0010);
    // A row without a name element is dropped, and its dataset freed with `row`. An element that
    // is present but empty passes.
    if (!name)
        return;
    const TQVString patient = WorklistPatientText(*name);
    const TQVString modality = rowvalues::Text(row.get(), 0x0008, 0x0060);
    const TQVString date = FormatDicomDate(rowvalues::Text(row.get(), 0x0008, 0x0020));
    const TQVString description = rowvalues::Text(row.get(), 0x0008, 0x1030);
    if (IsWorklistSkippedModality(modality))
        return;
    TElTree* list = navigator->ElTree2;
    // At patient level a further study joins the first row with the same patient text, ignoring
    // case. That row keeps the first study's dataset and description, loses its date, since one
    // date no longer fits, and lists the modalities: "CT" then "MR" gives "CT, MR", and another CT
    // "CT, MR, CT". The merged study's own dataset is freed on return.
    if (!WPListStudyLevel) {
        const TQVString key = AnsiLowerCase(patient);
        for (TElTreeItem* item = list->Items().GetFirstNode(); item != nullptr; item = item->GetNextSibling()) {
            auto* data = static_cast<TItemData*>(item->Data);
            if (data == nullptr || AnsiLowerCase(data->GetPatientText()) != key)
                continue;
            data->SetStudyDate(TQVString());
            data->SetModality(data->GetModality() + ", " + modality);
            item->RedrawItem(true);
            return;
        }
    }
    // The record is built on the raw pointer while `row` still owns the dataset; ownership passes
    // on only once the tree item exists.
    auto data = std::make_unique<TItemData>(row.get());
    data->SetPatientText(patient);
    data->SetStudyDescription(description);
    data->SetStudyDate(date);
    data->SetModality(modality);
    TElTreeItem* item = list->Items().AddChild(nullptr, TQVString());
    item->SetColumnText(0, TQVString());
    // The row owns its record and dataset from here; the list tree's deletion
    // handler frees both.
    row.release();
    item->Data = data.release();
    item->RedrawItem(true);
}

} // namespace

TQVString WorklistPatientText(const TQVString& name)
{
    TQVString text = name;
    std::replace(text.begin(), text.end(), '^', ',');
    text = SingleBlanks(text);
    // Trailing commas go before the blanks are put in: "Muster^Hans^^^" is "Muster,Hans,,," here,
    // then "Muster,Hans", and finally "Muster, Hans".
    while (!text.empty() && text.back() == ',')
        text.pop_back();
    TQVString spaced;
    for (const char c : text)
        spaced += c == ',' ? TQVString(", ") : TQVString(1, c);
    // A name that already had a blank after the separator, such as "Muster^ Hans", has two by now;
    // this pass takes one away.
    return SingleBlanks(spaced);
}

void AddWPListRow(std::vector<std::unique_ptr<IQVDataset>>& datasets, std::unique_ptr<IQVDataset> row)
{
    if (!row)
        return;
    const TQVString name = rowvalues::Text(row.get(), 0x9913, 0x1052);
    const TQVString id = rowvalues::Text(row.get(), 0x9913, 0x1050);
    // Id "12" and name "Name" give "#12 Name", the form GetWPListID reads back, so the two must
    // change together. Without a combo the dataset is still kept.
    if (NavigationForm != nullptr && NavigationForm->zcWPList != nullptr)
        NavigationForm->zcWPList->AddItem("#" + id + " " + name);
    datasets.push_back(std::move(row));
}

int32_t GetWPListID(const TQVString& entryText)
{
    // For "#12 Name" the first blank is at 3, so two characters from position 1 are read: "12".
    // The first character is skipped whatever it is; a text with no blank, or with a blank at its
    // start, gives 0.
    const size_t blank = entryText.find(' ');
    if (blank == TQVString::npos || blank < 1)
        return 0;
    return QVAtoi(entryText.substr(1, blank - 1));
}

void queryIODWPLists()
{
    std::vector<std::unique_ptr<IQVDataset>>* datasets =
        studyquery::ControllerPresent() && StudyQueryCalls.WorklistDatasets ? StudyQueryCalls.WorklistDatasets()
                                                                            : nullptr;
    // Tested before anything is emptied: without the controller's vector the combo, the tree and
    // the old datasets stay as they are.
    if (datasets == nullptr) {
        QV_LOG(QV_LOG_ERROR, "queryIODWPLists: no controller form");
        return;
    }
    IODQuerySetup setup;
    setup.kind = "DEFAULT";
    setup.logName = "queryIODWPLists";
    setup.calledName = "queryIODWPLists";
    setup.statusCaption = WorklistCaption;
    setup.buildRequest = [datasets](IQVDataset& request) {
        // The old contents go while the request is being built, so they are gone even if no answer
        // comes. CurrentListItem is reset along with them, so that no selection outlives the rows
        // it belonged to.
        datasets->clear();
        if (TNavigationForm* navigator = NavigationForm) {
            navigator->zcWPList->clear();
            navigator->ElTree2->Items().Clear();
            navigator->CurrentListItem = nullptr;
            navigator->_Page2->SetCaption("- keine Liste -");
        }
        PutWorklistKey(request, 0x9913, 0x1050);
        PutWorklistKey(request, 0x9913, 0x1051);
        PutWorklistKey(request, 0x9913, 0x1052);
        if (StudyQueryCalls.AddConnectionLog)
            StudyQueryCalls.AddConnectionLog("Befundungslisten ....");
        return true;
    };
    setup.takeRow = [datasets](std::unique_ptr<IQVDataset> row) { AddWPListRow(*datasets, std::move(row)); };
    QVDicomDataset request;
    RunIODQuery(setup, request);
}

void queryIODWPStudies(int32_t listId)
{
    // Entries are only collected while the answer runs; the follow-up query starts after this one
    // has ended, so the two never nest.
    std::vector<std::unique_ptr<IQVDataset>> entries;
    IODQuerySetup setup;
    setup.kind = "DEFAULT";
    setup.logName = "queryIODWPStudies";
    setup.calledName = "queryIODWPStudies";
    setup.buildRequest = [listId](IQVDataset& request) {
        PutWorklistKey(request, 0x9913, 0x1053);
        PutWorklistKey(request, 0x9913, 0x1054, std::to_string(listId));
        PutWorklistKey(request, 0x9913, 0x1055);
        return true;
    };
    // Emptying waits for onSent, unlike in queryIODWPLists, so building the request leaves the old
    // rows in place.
    setup.onSent = [] {
        if (NavigationForm != nullptr && NavigationForm->ElTree2 != nullptr)
            NavigationForm->ElTree2->Items().Clear();
    };
    setup.takeRow = [&entries](std::unique_ptr<IQVDataset> row) { entries.push_back(std::move(row)); };
    QVDicomDataset request;
    // A lost answer releases the entries collected so far with `entries`.
    if (RunIODQuery(setup, request) != IODQueryEnd::Stopped)
        return;

    std::vector<TQVString> numbers;
    for (auto& entry : entries) {
        // The value passes through an integer, so the joined list holds plain decimal numbers
        // without padding.
        const std::optional<TQVString> study = rowvalues::Find(entry.get(), 0x9913, 0x1055);
        // An empty value names no study either.
        if (study && !study->empty())
            numbers.push_back(std::to_string(QVAtoi(*study)));
        // Frees each dataset once it is read; the vector itself lives on through the follow-up
        // query.
        entry.reset();
    }
    if (numbers.empty())
        return;
    TQVString list;
    // The separator goes only between numbers: 17 and 23 become "17¦23". Duplicates are not
    // removed.
    for (const TQVString& number : numbers)
        list += (list.empty() ? TQVString() : StudyNumberSeparator) + number;
    QVDicomDataset studies;
    PutWorklistKey(studies, 0x9913, 0x1032, list);
    queryIODWPListsfromStudyIDs(studies);
}

// Does not empty ElTree2: the rows are added to what the tree holds, so a caller wanting a fresh
// list clears it first, as queryIODWPStudies does.
void queryIODWPListsfromStudyIDs(IQVDataset& request)
{
    if (!studyquery::ControllerPresent()) {
        QV_LOG(QV_LOG_ERROR, "queryIODWPListsfromStudyIDs: no controller form");
        return;
    }
    IODQuerySetup setup;
    setup.kind = "DEFAULT";
    setup.logName = "queryIODWPListsfromStudyIDs";
    setup.calledName = "queryIODWPListsfromStudyIDs";
    setup.statusCaption = WorklistCaption;
    setup.buildRequest = [](IQVDataset& keys) {
        // These are the elements AddWorklistStudyRow reads, plus the birth date; a new column
        // there needs its key here.
        PutWorklistKey(keys, 0x0010, 0x0010);
        PutWorklistKey(keys, 0x0010, 0x0030);
        PutWorklistKey(keys, 0x0008, 0x0060);
        PutWorklistKey(keys, 0x0008, 0x1030);
        PutWorklistKey(keys, 0x0008, 0x0020);
        return true;
    };
    setup.takeRow = [](std::unique_ptr<IQVDataset> row) { AddWorklistStudyRow(std::move(row)); };
    // The result is not looked at, so rows added before an answer broke off stay in the tree.
    RunIODQuery(setup, request);
}
