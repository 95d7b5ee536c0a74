#pragma once
// The reader of the print page layout templates of vorlagen.ini.

#include "TQVString.h"

#include <cstdint>
#include <functional>

class ITemplateList;
struct LayoutTemplateTable;

// The configuration folder's "vorlagen.ini".
TQVString TemplateIniPath();

// The viewport number of a "VP_<n>->..." key: the digits behind the last
// "_" before the first "-"; 0 without "-".
int32_t TemplateViewportNumber(const TQVString& key);

// The field a VP_ key names (1 Left .. 11 Orientation, the text behind ">"
// without regard to case); any other text shows the box "Rerev - Unknown
// Type" and gives 0.
int32_t TemplateViewportKeyKind(const TQVString& key);

// Clears and refills the table from the file, then refills the template list
// the call gives (none: no list). 0, or -1 when the file is there but cannot
// be read (the table then stays as it was).
int32_t ReadLayoutTemplateFile(const TQVString& path, LayoutTemplateTable& table,
                               const std::function<ITemplateList*()>& templateList);
