// The series finders of the mammography hanging: side and view of a
// navigator row from its row dataset, and the first series row of a study
// with a given side and view. Texts compare upper-cased; a missing element
// matches nothing.

#include "MammographyFinders.h"

#include "IQVDataset.h"
#include "QVTextHelpers.h"
#include "IQVDataElement.h"
#include "TElTree.h"
#include "TItemData.h"

#include <initializer_list>
#include <optional>
#include <string_view>

namespace {

// The upper-cased text of the row's element; nullopt when there is no row
// or no element.
std::optional<TQVString> upperRowText(TItemData* itemData, uint16_t group, uint16_t element)
{
    IQVDataset* row = itemData != nullptr ? itemData->GetDataset() : nullptr;
    if (row == nullptr)
        return std::nullopt;
    const std::unique_ptr<IQVDataElement> found = row->getElement(QVTagAddress(group, element, 0));
    if (!found)
        return std::nullopt;
    TQVString text = AnsiUpperCase(found->getString());
    // The padding of an odd-length value is no part of it.
    while (!text.empty() && (text.back() == ' ' || text.back() == '\0'))
        text.pop_back();
    return text;
}

// The view element (9913,1074) reads one of the names; when it does not, the
// series description contains one of them.
bool viewMatches(TItemData* itemData, std::initializer_list<std::string_view> names)
{
    if (const auto view = upperRowText(itemData, 0x9913, 0x1074)) {
        for (std::string_view name : names) {
            if (*view == name)
                return true;
        }
    }
    if (const auto description = upperRowText(itemData, 0x0008, 0x103E)) {
        for (std::string_view name : names) {
            if (description->find(name) != TQVString::npos)
                return true;
        }
    }
    return false;
}

bool sideIs(TItemData* itemData, std::string_view side)
{
    const auto value = upperRowText(itemData, 0x9913, 0x1075);
    return value && *value == side;
}

TItemData* rowItemData(TElTreeItem* item)
{
    return item != nullptr ? static_cast<TItemData*>(item->Data) : nullptr;
}

template <typename Test>
TElTreeItem* firstSeriesChild(TElTreeItem* studyRow, Test test)
{
    if (studyRow == nullptr)
        return nullptr;
    for (int32_t i = 0; i < studyRow->Count(); ++i) {
        TElTreeItem* child = studyRow->Child(i);
        TItemData* data = rowItemData(child);
        if (data != nullptr && data->IsSeries() && test(data))
            return child;
    }
    return nullptr;
}

} // namespace

namespace mammography {

bool HasChildDatasets(TItemData* itemData)
{
    return itemData != nullptr && !itemData->ImageItems.empty();
}

bool IsRightBreast(TItemData* itemData)
{
    return sideIs(itemData, "R");
}

bool IsLeftBreast(TItemData* itemData)
{
    return sideIs(itemData, "L");
}

bool IsCCView(TItemData* itemData)
{
    return viewMatches(itemData, {"CC"});
}

bool IsMLOView(TItemData* itemData)
{
    return viewMatches(itemData, {"ML", "MLO", "OBL"});
}

TElTreeItem* FindRightCC(TElTreeItem* studyRow)
{
    return firstSeriesChild(studyRow, [](TItemData* d) { return IsCCView(d) && IsRightBreast(d); });
}

TElTreeItem* FindLeftCC(TElTreeItem* studyRow)
{
    return firstSeriesChild(studyRow, [](TItemData* d) { return IsCCView(d) && IsLeftBreast(d); });
}

TElTreeItem* FindRightMLO(TElTreeItem* studyRow)
{
    return firstSeriesChild(studyRow, [](TItemData* d) { return IsMLOView(d) && IsRightBreast(d); });
}

TElTreeItem* FindLeftMLO(TElTreeItem* studyRow)
{
    return firstSeriesChild(studyRow, [](TItemData* d) { return IsMLOView(d) && IsLeftBreast(d); });
}

} // namespace mammography
