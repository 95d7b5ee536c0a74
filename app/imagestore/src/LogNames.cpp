#include "LogNames.h"

#include "BQVAnnotation.h"
#include "ImageStoreRecords.h"

std::string SeriesLogName(const SerieBilder* record, int32_t slot)
{
    if (record == nullptr)
        return "series slot " + std::to_string(slot);
    const std::string description = record->SeriesDescription;
    std::string name = "series";
    if (record->SeriesNumber != 0)
        name += " " + std::to_string(record->SeriesNumber);
    if (!description.empty())
        name += " \"" + description + "\"";
    if (record->SeriesNumber == 0 && description.empty())
        name += " slot " + std::to_string(slot);
    return name;
}

const char* AnnotationLogName(int32_t type)
{
    switch (type) {
    case AnnotationLine:
        return "line";
    case AnnotationEllipse:
        return "ellipse";
    case AnnotationRectangle:
        return "rectangle";
    case AnnotationDistance:
        return "distance";
    case AnnotationText:
        return "text";
    case AnnotationArrow:
        return "arrow";
    case AnnotationAngle:
        return "angle";
    case AnnotationDensity:
        return "density";
    case AnnotationArea:
        return "area";
    case AnnotationExportRegion:
        return "export region";
    default:
        return type >= AnnotationMprFirst && type <= AnnotationMprLast ? "MPR control" : "annotation";
    }
}
