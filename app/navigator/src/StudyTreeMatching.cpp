// Which tree items stand for the patient, study and series of a new row:
// the row is compared with the row dataset each item's record keeps, under
// the merge and check settings of RAZUzoruv.ini.

#include "IQVDataset.h"
#include "QVPersonName.h"
#include "QVTextHelpers.h"
#include "RowValues.h"
#include "SettingsGlobals.h"
#include "TElTree.h"
#include "TItemData.h"
#include "TNEWDATAFORM.h"

#include <functional>
#include <optional>

namespace {

IQVDataset* RowOf(TElTreeItem* item)
{
    auto* data = item ? static_cast<TItemData*>(item->Data) : nullptr;
    return data ? data->GetDataset() : nullptr;
}

// The text of the element, or nothing when the row lacks it.
std::optional<TQVString> Present(IQVDataset* row, uint16_t group, uint16_t element)
{
    if (!rowvalues::Has(row, group, element)) {
        return std::nullopt;
    }
    return rowvalues::Text(row, group, element);
}

// A patient comparison: both rows hold the value and the lower-cased texts agree.
bool SamePatientValue(const std::optional<TQVString>& a, const std::optional<TQVString>& b)
{
    return a && b && AnsiLowerCase(*a) == AnsiLowerCase(*b);
}

std::optional<TQVString> NamePart(IQVDataset* row, bool family)
{
    const auto name = Present(row, 0x0010, 0x0010);
    if (!name) {
        return std::nullopt;
    }
    const QVPersonName person(*name);
    return family ? person.GetFamilyName() : person.GetGivenName();
}

// A study comparison: both rows hold the element with equal texts.
bool SameExact(IQVDataset* a, IQVDataset* b, uint16_t group, uint16_t element)
{
    const auto x = Present(a, group, element);
    const auto y = Present(b, group, element);
    return x && y && *x == *y;
}

TElTreeItem* FirstMatch(TElTreeItem* first, const std::function<bool(IQVDataset*)>& same)
{
    for (TElTreeItem* item = first; item; item = item->GetNextSibling()) {
        IQVDataset* itemRow = RowOf(item);
        // Items without a row are never the same as anything.
        if (itemRow != nullptr && same(itemRow)) {
            return item;
        }
    }
    return nullptr;
}

} // namespace

bool TNEWDATAFORM::IsSamePatient(IQVDataset* itemRow, IQVDataset* row)
{
    if (!MergeOnPatientFamilyName && !SamePatientValue(NamePart(itemRow, true), NamePart(row, true))) {
        return false;
    }
    if (!MergeOnPatientGivenName && !SamePatientValue(NamePart(itemRow, false), NamePart(row, false))) {
        return false;
    }
    if (!MergeOnPatientBirthDate &&
        !SamePatientValue(Present(itemRow, 0x0010, 0x0030), Present(row, 0x0010, 0x0030))) {
        return false;
    }
    if (!MergeOnPatientSex && !SamePatientValue(Present(itemRow, 0x0010, 0x0040), Present(row, 0x0010, 0x0040))) {
        return false;
    }
    if (!MergeOnPatientID && !SamePatientValue(Present(itemRow, 0x0010, 0x0020), Present(row, 0x0010, 0x0020))) {
        return false;
    }
    return true;
}

bool TNEWDATAFORM::IsSameStudy(IQVDataset* itemRow, IQVDataset* row)
{
    if (!SameExact(itemRow, row, 0x0020, 0x000D)) {
        return false;
    }
    if (StudyCheckModality && !SameExact(itemRow, row, 0x0008, 0x0060)) {
        return false;
    }
    if (StudyCheckStudyDate && !SameExact(itemRow, row, 0x0008, 0x0020)) {
        return false;
    }
    if (StudyCheckStudyTime && !SameExact(itemRow, row, 0x0008, 0x0030)) {
        return false;
    }
    if (StudyCheckAccession && !SameExact(itemRow, row, 0x0008, 0x0050)) {
        return false;
    }
    if (StudyCheckDescription && !SameExact(itemRow, row, 0x0008, 0x1030)) {
        return false;
    }
    return true;
}

bool TNEWDATAFORM::IsSameSeries(IQVDataset* itemRow, IQVDataset* row)
{
    if (!SameExact(itemRow, row, 0x0020, 0x000E)) {
        return false;
    }
    if (!OldSeriesSeparation && rowvalues::Has(itemRow, 0x9911, 0x10B3) && rowvalues::Has(row, 0x9911, 0x10B3) &&
        rowvalues::Int(itemRow, 0x9911, 0x10B3) != rowvalues::Int(row, 0x9911, 0x10B3)) {
        return false;
    }
    if (!rowvalues::Has(itemRow, 0x9911, 0x10B2) || !rowvalues::Has(row, 0x9911, 0x10B2)) {
        return false;
    }
    return (rowvalues::Int(itemRow, 0x9911, 0x10B2) != 0) == (rowvalues::Int(row, 0x9911, 0x10B2) != 0);
}

TElTreeItem* TNEWDATAFORM::FindPatientItem(IQVDataset* row, TElTree* tree, TInsertOptions*)
{
    if (tree == nullptr) {
        return nullptr;
    }
    return FirstMatch(tree->Items().GetFirstNode(), [&](IQVDataset* itemRow) { return IsSamePatient(itemRow, row); });
}

TElTreeItem* TNEWDATAFORM::FindStudyItem(IQVDataset* row, TElTree*, TInsertOptions*, TElTreeItem* patientItem)
{
    if (patientItem == nullptr) {
        return nullptr;
    }
    return FirstMatch(patientItem->GetFirstChild(), [&](IQVDataset* itemRow) { return IsSameStudy(itemRow, row); });
}

TElTreeItem* TNEWDATAFORM::FindSeriesItem(IQVDataset* row, TElTree*, TInsertOptions*, TElTreeItem* studyItem)
{
    if (studyItem == nullptr) {
        return nullptr;
    }
    return FirstMatch(studyItem->GetFirstChild(), [&](IQVDataset* itemRow) { return IsSameSeries(itemRow, row); });
}
