/*
 * Builds log names from a series record or from the tool table, with a fallback whenever the
 * source has nothing to offer.
 */
#include "LogNames.h"

#include "ImageStoreRecords.h"
#include "MouseToolTable.h"

std::string SeriesLogName(const SerieBilder* record, int32_t slot)
{
    if (record == nullptr)
        return "series slot " + std::to_string(slot);
    const std::string description = record->SeriesDescription;
    std::string name = "series";
    // Number 0 counts as no number, so it is left out of the name.
    if (record->SeriesNumber != 0)
        name += " " + std::to_string(record->SeriesNumber);
    if (!description.empty())
        name += " \"" + description + "\"";
    // With neither number nor description, the slot keeps the name distinguishable: "series slot
    // 7".
    if (record->SeriesNumber == 0 && description.empty())
        name += " slot " + std::to_string(slot);
    return name;
}

const char* AnnotationLogName(int32_t type)
{
    const MouseToolRow* row = FindMouseToolRow(ToolOfNumber(type));
    return row != nullptr && row->AnnotationName != nullptr ? row->AnnotationName : "annotation";
}
