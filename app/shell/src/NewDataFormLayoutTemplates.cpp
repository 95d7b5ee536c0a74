// The controller form's layout template table, read by the template reader.

#include "TNEWDATAFORM.h"

#include "LayoutTemplate.h"
#include "LayoutTemplateReader.h"
#include "TImagePrinter.h"

// Holds the layout template table and fills it from the template ini file. The table is made on
// first use, so callers get a valid reference even before ReadLayoutTemplates has run; that call
// then reads into the same table.
LayoutTemplateTable& TNEWDATAFORM::LayoutTemplates()
{
    if (!LayoutTemplateData)
        LayoutTemplateData = std::make_shared<LayoutTemplateTable>();
    return *LayoutTemplateData;
}

TQVString TNEWDATAFORM::GetTemplateIniPath()
{
    return TemplateIniPath();
}

int32_t TNEWDATAFORM::GetVPNumber(const TQVString& key)
{
    return TemplateViewportNumber(key);
}

int32_t TNEWDATAFORM::GetVPKeyKind(const TQVString& key)
{
    return TemplateViewportKeyKind(key);
}

int32_t TNEWDATAFORM::ReadLayoutTemplates()
{
    // The template list is fetched through a callback, so it is looked up only when the reader
    // asks. It is null when neither TemplateListCall nor ImagePrinter is set.
    return ReadLayoutTemplateFile(GetTemplateIniPath(), LayoutTemplates(), [this]() -> ITemplateList* {
        if (TemplateListCall)
            return TemplateListCall();
        return ImagePrinter != nullptr ? ImagePrinter->TemplateList() : nullptr;
    });
}
