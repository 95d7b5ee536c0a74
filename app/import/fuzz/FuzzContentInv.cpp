// The content.inv reader on any bytes, and what the writer makes of the rows
// it read: a written index reads back with the same number of fields.

#include "ContentInv.h"
#include "TBDTParser.h"
#include "TListView.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto lines = ContentInvLines(std::string_view(reinterpret_cast<const char*>(data), size));
    if (lines.empty())
        return 0;
    try {
        ContentInvRowCount(lines.front());
    } catch (const EConvertError&) {
    }
    TListView images;
    TListView reports;
    for (size_t i = 1; i < lines.size(); ++i) {
        ContentInvRow row = ParseContentInvLine(lines[i], "/nonexistent-devodir-fuzz");
        AddScanRow(row.report ? reports : images, row.caption, row.columns);
    }
    const auto written = ContentInvLines(ContentInvText(&images, &reports));
    if (written.size() != static_cast<size_t>(1 + images.Items().Count() + reports.Items().Count()))
        std::abort();
    return 0;
}
