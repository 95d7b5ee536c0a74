// The series answers into the study trees: update mode around an answer, the
// client's own keys of each row, the navigator and side panel trees, and the
// keys of a "same patient" search.

#include "SeriesRows.h"

#include "PendingSeriesQueries.h"
#include "SeriesQueries.h"
#include "StudyQueryCalls.h"

#include "ControllerGlobals.h"
#include "IODQueryFrame.h"
#include "IQVDataset.h"
#include "QVIODServer.h"
#include "QVPersonName.h"
#include "RowValues.h"
#include "SettingsGlobals.h"
#include "TElTree.h"
#include "TItemData.h"

#include <string>

// Copies the globals at the moment of the call, so a patient walk holding the result searches by
// the same keys to its end.
FindSameFlags FindSameFlags::FromSettings()
{
    FindSameFlags flags;
    flags.familyName = FindSameFamilyName;
    flags.givenName = FindSameGivenName;
    flags.middleName = FindSameMiddleName;
    flags.namePrefix = FindSameNamePrefix;
    flags.nameSuffix = FindSameNameSuffix;
    flags.birthDate = FindSameBirthDate;
    flags.sex = FindSameSex;
    flags.referringPhysician = FindSameReferringPhy;
    flags.patientId = FindSamePatientId;
    return flags;
}

// referringPhysician keeps its default of false, so (0008,0090) is never a search key on a further
// server.
FindSameFlags FindSameFlags::FromServer(const QVIODServer& server)
{
    FindSameFlags flags;
    flags.familyName = server.findSameFamilyName;
    flags.givenName = server.findSameGivenName;
    flags.middleName = server.findSameMiddleName;
    flags.namePrefix = server.findSameNamePrefix;
    flags.nameSuffix = server.findSameNameSuffix;
    flags.birthDate = server.findSameBirthDate;
    flags.sex = server.findSameSex;
    flags.patientId = server.findSamePatientId;
    return flags;
}

namespace seriesrows {

// Update mode is counted, so each Begin needs its own End; callers keep count of what they raised.
// Without a navigator tree both do nothing.
void Begin()
{
    if (TElTree* tree = studyquery::NavigatorTree())
        tree->Items().BeginUpdate();
}

void End()
{
    if (TElTree* tree = studyquery::NavigatorTree())
        tree->Items().EndUpdate();
}

// Changes the caller's row in place. The client's own elements are written before the inserts, so
// that every tree receives the finished row.
void Add(IQVDataset* row)
{
    if (row == nullptr)
        return;
    rowvalues::Put(row, 0x9913, 0x1058, std::to_string(QueryNumber));
    if (StudyQueryCalls.ResetRowElement10C0)
        StudyQueryCalls.ResetRowElement10C0(row);
    // With the old setting the server is asked for (9911,10B0) itself, which must not be
    // overwritten. Otherwise the path is joined here: folder "a" and file "b.jpg" give "a\b.jpg",
    // and if either is missing the element is emptied rather than left with half a path.
    if (!OldThumbnailPath) {
        const TQVString folder = rowvalues::Text(row, 0x9911, 0x10B6);
        const TQVString file = rowvalues::Text(row, 0x9911, 0x10B5);
        rowvalues::Put(row, 0x9911, 0x10B0, folder.empty() || file.empty() ? TQVString() : folder + "\\" + file);
    }
    if (!StudyQueryCalls.InsertSeriesRow)
        return;
    if (TElTree* tree = studyquery::NavigatorTree())
        StudyQueryCalls.InsertSeriesRow(row, tree);
    // A width of 0 skips all panels; a monitor without a panel tree is passed over and the next
    // one still gets the row.
    for (int32_t monitor = 0; monitor < MonitorCount && SidePanelWidth != 0; ++monitor) {
        TElTree* panelTree = StudyQueryCalls.SidePanelTree ? StudyQueryCalls.SidePanelTree(monitor) : nullptr;
        if (panelTree != nullptr)
            StudyQueryCalls.InsertSeriesRow(row, panelTree);
    }
}

// The request already holds the full key set, sent empty. A selected key left empty would match
// any value and bring in other patients' series, so one missing value makes the result false. With
// family name and birth date selected and no birth date in the row, the family name is still
// written, but the callers drop the request.
bool FindSamePatientKeys(IQVDataset* request, IQVDataset* row, const FindSameFlags& flags)
{
    if (request == nullptr || row == nullptr)
        return false;
    bool complete = true;
    bool written = false;
    const auto put = [&](bool wanted, uint16_t group, uint16_t element, const TQVString& value) {
        if (!wanted)
            return;
        if (value.empty()) {
            complete = false;
            return;
        }
        rowvalues::Put(request, group, element, value);
        written = true;
    };
    // The name parts go out as separate keys, not as (0010,0010): "Doe^John" puts "Doe" in
    // (9911,10C1) and "John" in (9911,10C2).
    if (flags.familyName || flags.givenName || flags.middleName || flags.namePrefix || flags.nameSuffix) {
        const QVPersonName name(rowvalues::Text(row, 0x0010, 0x0010));
        put(flags.familyName, 0x9911, 0x10C1, name.GetFamilyName());
        put(flags.givenName, 0x9911, 0x10C2, name.GetGivenName());
        put(flags.middleName, 0x9911, 0x10C3, name.GetMiddleName());
        put(flags.namePrefix, 0x9911, 0x10C4, name.GetNamePrefix());
        put(flags.nameSuffix, 0x9911, 0x10C5, name.GetNameSuffix());
    }
    put(flags.birthDate, 0x0010, 0x0030, rowvalues::Text(row, 0x0010, 0x0030));
    put(flags.sex, 0x0010, 0x0040, rowvalues::Text(row, 0x0010, 0x0040));
    put(flags.referringPhysician, 0x0008, 0x0090, rowvalues::Text(row, 0x0008, 0x0090));
    put(flags.patientId, 0x0010, 0x0020, rowvalues::Text(row, 0x0010, 0x0020));
    // With no flag set nothing is missing, yet nothing is written either; `written` turns that
    // case down, as such a request would not be limited to the patient.
    return complete && written;
}

} // namespace seriesrows

// `item` only supplies the row to search by; the mark is set on the matching study item in the
// side panel tree of monitor 0. The patient is found first because the study is looked up beneath
// it, and a miss at either step leaves the marks as they were.
void SetSidePanelStudyMark(TItemData* item, uint8_t mark)
{
    if (item == nullptr || !studyquery::ControllerPresent() || !StudyQueryCalls.SidePanelTree ||
        !StudyQueryCalls.FindPatientItem || !StudyQueryCalls.FindStudyItem)
        return;
    TElTree* tree = StudyQueryCalls.SidePanelTree(0);
    if (tree == nullptr)
        return;
    IQVDataset* row = item->GetDataset();
    TElTreeItem* patient = StudyQueryCalls.FindPatientItem(row, tree);
    if (patient == nullptr)
        return;
    TElTreeItem* study = StudyQueryCalls.FindStudyItem(row, tree, patient);
    if (study != nullptr && study->Data != nullptr)
        static_cast<TItemData*>(study->Data)->SetStudyMark(mark);
}
