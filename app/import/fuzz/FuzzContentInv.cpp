// The content.inv reader on any bytes, and what the writer makes of the rows
// it read: a written index reads back with the same number of fields, and
// with a line of study values for each image row when any row has them.

#include "ContentInv.h"
#include "TBDTParser.h"
#include "TListView.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto lines = ContentInvLines(std::string_view(reinterpret_cast<const char*>(data), size));
    if (lines.empty())
        return 0;
    // Read as a folder's import reads it.
    ContentInvReader reader("/nonexistent-devodir-fuzz", nullptr);
    std::deque<ContentInvRow> rows;
    try {
        for (TQVString line : lines)
            reader.Take(std::move(line), rows);
    } catch (const EConvertError&) {
        return 0; // a count that is no number: the import logs the index as not read
    }
    TListView images;
    TListView reports;
    bool studyValues = false;
    for (const ContentInvRow& row : rows) {
        AddScanRow(row.report ? reports : images, row.caption, row.columns);
        studyValues = studyValues || (!row.report && (!row.columns[ScanColumn::StudyTime].empty() ||
                                                      !row.columns[ScanColumn::AccessionNumber].empty()));
    }
    const auto written = ContentInvLines(ContentInvText(&images, &reports));
    const size_t imageCount = static_cast<size_t>(images.Items().Count());
    const size_t rowCount = imageCount + static_cast<size_t>(reports.Items().Count());
    // A value of blanks alone is not written: the lines of values may be
    // missing, never more than one per image row and their header.
    if (written.size() != 1 + rowCount && !(studyValues && written.size() == 2 + rowCount + imageCount))
        std::abort();
    return 0;
}
