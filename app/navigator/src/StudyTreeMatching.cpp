// Which tree items stand for the patient, study and series of a new row:
// the row is compared with the row dataset each item's record keeps, under
// the merge and check settings of RAZUzoruv.ini.

#include "IQVDataset.h"
#include "QVPersonName.h"
#include "QVTextHelpers.h"
#include "RowValues.h"
#include "SettingsGlobals.h"
#include "StudyTreeMatching.h"
#include "TElTree.h"
#include "TItemData.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

IQVDataset* RowOf(TElTreeItem* item)
{
    auto* data = item ? static_cast<TItemData*>(item->Data) : nullptr;
    return data ? data->GetDataset() : nullptr;
}

// The text of the element, or nothing when the row lacks it.
std::optional<TQVString> Present(IQVDataset* row, uint16_t group, uint16_t element)
{
    return rowvalues::Find(row, group, element);
}

// A patient comparison: both rows hold the value and the lower-cased texts agree.
bool SamePatientValue(const std::optional<TQVString>& a, const std::optional<TQVString>& b)
{
    return a && b && AnsiLowerCase(*a) == AnsiLowerCase(*b);
}

// The family and given name of the row's patient name, or nothing when the
// row lacks it; read and parsed once for both parts.
struct NameParts
{
    TQVString family;
    TQVString given;
};

std::optional<NameParts> NamePartsOf(IQVDataset* row)
{
    const auto name = Present(row, 0x0010, 0x0010);
    if (!name) {
        return std::nullopt;
    }
    const QVPersonName person(*name);
    return NameParts{person.GetFamilyName(), person.GetGivenName()};
}

std::optional<TQVString> NamePart(const std::optional<NameParts>& parts, bool family)
{
    if (!parts) {
        return std::nullopt;
    }
    return family ? parts->family : parts->given;
}

// The name parts when a setting compares them.
std::optional<NameParts> ComparedNameParts(IQVDataset* row)
{
    if (MergeOnPatientFamilyName && MergeOnPatientGivenName) {
        return std::nullopt;
    }
    return NamePartsOf(row);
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

// The merge settings as bits: the patient index is valid for one combination.
uint32_t MergeSettings()
{
    return (MergeOnPatientFamilyName ? 1u : 0u) | (MergeOnPatientGivenName ? 2u : 0u) |
           (MergeOnPatientBirthDate ? 4u : 0u) | (MergeOnPatientSex ? 8u : 0u) | (MergeOnPatientID ? 16u : 0u);
}

// The values IsSamePatient compares under the current settings, lower-cased
// as it compares them, each with its length so that no two sets of values
// give one key; nothing when the row lacks one of them (it then matches no
// item).
std::optional<std::string> PatientKey(IQVDataset* row)
{
    std::string key;
    const auto add = [&key](const std::optional<TQVString>& value) {
        if (!value)
            return false;
        const TQVString lower = AnsiLowerCase(*value);
        key += std::to_string(lower.size());
        key += ':';
        key += lower;
        return true;
    };
    const std::optional<NameParts> names = ComparedNameParts(row);
    if (!MergeOnPatientFamilyName && !add(NamePart(names, true)))
        return std::nullopt;
    if (!MergeOnPatientGivenName && !add(NamePart(names, false)))
        return std::nullopt;
    if (!MergeOnPatientBirthDate && !add(Present(row, 0x0010, 0x0030)))
        return std::nullopt;
    if (!MergeOnPatientSex && !add(Present(row, 0x0010, 0x0040)))
        return std::nullopt;
    if (!MergeOnPatientID && !add(Present(row, 0x0010, 0x0020)))
        return std::nullopt;
    return key;
}

// The top-level items of one tree by patient key, each list in tree order.
// It follows the tree: items appended to the top level are taken in at the
// next lookup; when the top level lost items or changed its order, or the
// merge settings changed, it is built again.
struct PatientIndex
{
    uint64_t rootsVersion = 0;
    uint32_t settings = 0;
    bool built = false;
    int32_t indexedRoots = 0;
    // An item with the record and row its key was made from: while the item
    // still holds them, the key stands for its row, and a lookup need not
    // read the row again (at archive size, long out of the caches).
    struct Entry
    {
        TElTreeItem* item = nullptr;
        const TItemData* record = nullptr;
        const IQVDataset* row = nullptr;
        uint32_t rowGeneration = 0;
    };
    // The items of one key in tree order: mostly one, kept without a list
    // of its own (one allocation less per patient of an archive).
    struct Items
    {
        Entry first;
        std::vector<Entry> more;
    };
    std::unordered_map<std::string, Items> items;
};

PatientIndex& IndexOf(TElTree& tree)
{
    auto index = std::static_pointer_cast<PatientIndex>(tree.MatchIndex);
    if (!index) {
        index = std::make_shared<PatientIndex>();
        tree.MatchIndex = index;
    }
    PatientIndex& result = *index;
    if (!result.built || result.rootsVersion != tree.Items().RootsVersion() || result.settings != MergeSettings()) {
        result.items.clear();
        result.indexedRoots = 0;
        result.rootsVersion = tree.Items().RootsVersion();
        result.settings = MergeSettings();
        result.built = true;
    }
    for (; result.indexedRoots < tree.Items().RootCount(); ++result.indexedRoots) {
        TElTreeItem* item = tree.Items().RootItem(result.indexedRoots);
        // Items without a row are never the same as anything.
        if (IQVDataset* itemRow = RowOf(item)) {
            if (auto key = PatientKey(itemRow)) {
                const auto* record = static_cast<const TItemData*>(item->Data);
                const PatientIndex::Entry entry{item, record, itemRow, record->RowGeneration()};
                PatientIndex::Items& same = result.items[std::move(*key)];
                if (same.first.item == nullptr)
                    same.first = entry;
                else
                    same.more.push_back(entry);
            }
        }
    }
    return result;
}

// A study of at most this many series is walked: an index pays only for
// the studies of many.
constexpr int32_t SeriesWalkedBelow = 16;

// The children of one study by series UID, each list in tree order: a study
// of 20,000 one-file series would otherwise compare every new row with all
// the series before it. It follows the study's children: children appended
// are taken in at the next lookup; when a child went, came in between or
// the children were sorted, it is built again. A child whose row was set
// again stays under the UID it had (the lookup compares its row afresh):
// the trees give a series item a new row only of the same series.
struct SeriesIndex
{
    uint64_t childrenVersion = 0;
    int32_t indexed = 0;
    std::unordered_map<std::string, std::vector<TElTreeItem*>> items;
};

const SeriesIndex& SeriesIndexOf(TElTreeItem& study)
{
    auto index = std::static_pointer_cast<SeriesIndex>(study.ChildrenIndex);
    if (!index || index->childrenVersion != study.ChildrenVersion()) {
        index = std::make_shared<SeriesIndex>();
        index->childrenVersion = study.ChildrenVersion();
        study.ChildrenIndex = index;
    }
    for (; index->indexed < study.Count(); ++index->indexed) {
        TElTreeItem* item = study.Child(index->indexed);
        // Items without a row or a UID are never the same as anything.
        if (IQVDataset* itemRow = RowOf(item)) {
            if (auto uid = Present(itemRow, 0x0020, 0x000E)) {
                index->items[std::move(*uid)].push_back(item);
            }
        }
    }
    return *index;
}

} // namespace

bool studytree::IsSamePatient(IQVDataset* itemRow, IQVDataset* row)
{
    const std::optional<NameParts> itemNames = ComparedNameParts(itemRow);
    const std::optional<NameParts> names = ComparedNameParts(row);
    if (!MergeOnPatientFamilyName && !SamePatientValue(NamePart(itemNames, true), NamePart(names, true))) {
        return false;
    }
    if (!MergeOnPatientGivenName && !SamePatientValue(NamePart(itemNames, false), NamePart(names, false))) {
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

bool studytree::IsSameStudy(IQVDataset* itemRow, IQVDataset* row)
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

bool studytree::IsSameSeries(IQVDataset* itemRow, IQVDataset* row)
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

TElTreeItem* studytree::FindPatientItem(IQVDataset* row, TElTree* tree)
{
    if (tree == nullptr) {
        return nullptr;
    }
    // The first item in tree order whose row IsSamePatient accepts: equal
    // keys are exactly the rows it accepts, so the index answers without a
    // walk over every patient.
    const std::optional<std::string> key = PatientKey(row);
    if (!key) {
        return nullptr;
    }
    PatientIndex& index = IndexOf(*tree);
    const auto found = index.items.find(*key);
    if (found == index.items.end()) {
        return nullptr;
    }
    // An item still holding the row its key was made from is the same
    // patient; a row replaced since the item was taken in is compared afresh.
    const auto same = [&](const PatientIndex::Entry& entry) {
        const auto* record = static_cast<const TItemData*>(entry.item->Data);
        if (record != nullptr && record == entry.record && record->GetDataset() == entry.row &&
            record->RowGeneration() == entry.rowGeneration) {
            return true;
        }
        IQVDataset* itemRow = RowOf(entry.item);
        return itemRow != nullptr && IsSamePatient(itemRow, row);
    };
    if (same(found->second.first)) {
        return found->second.first.item;
    }
    for (const PatientIndex::Entry& entry : found->second.more) {
        if (same(entry)) {
            return entry.item;
        }
    }
    return nullptr;
}

TElTreeItem* studytree::FindStudyItem(IQVDataset* row, TElTreeItem* patientItem)
{
    if (patientItem == nullptr) {
        return nullptr;
    }
    return FirstMatch(patientItem->GetFirstChild(), [&](IQVDataset* itemRow) { return IsSameStudy(itemRow, row); });
}

TElTreeItem* studytree::FindSeriesItem(IQVDataset* row, TElTreeItem* studyItem)
{
    if (studyItem == nullptr) {
        return nullptr;
    }
    const auto same = [&](IQVDataset* itemRow) { return IsSameSeries(itemRow, row); };
    if (studyItem->Count() <= SeriesWalkedBelow) {
        return FirstMatch(studyItem->GetFirstChild(), same);
    }
    // Only a child of the row's series UID can be the same series: the
    // index names them in tree order, each compared as the walk compares.
    const std::optional<TQVString> uid = Present(row, 0x0020, 0x000E);
    if (!uid) {
        return nullptr;
    }
    const SeriesIndex& index = SeriesIndexOf(*studyItem);
    const auto found = index.items.find(*uid);
    if (found == index.items.end()) {
        return nullptr;
    }
    for (TElTreeItem* item : found->second) {
        IQVDataset* itemRow = RowOf(item);
        if (itemRow != nullptr && same(itemRow)) {
            return item;
        }
    }
    return nullptr;
}
