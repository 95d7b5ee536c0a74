// The display forms of DICOM dates and times shown in lists, trees and
// overlays. Every part is cut from the text with clamped bounds, so a short
// text gives short parts and never reads past its end.

#include "DicomDisplayFormats.h"

#include "DicomDateText.h"

namespace {

// Characters first..first+count-1 (counted from 1) of the text, as far as
// the text reaches.
TQVString Part(const TQVString& text, size_t first, size_t count)
{
    if (first == 0 || first > text.size()) {
        return TQVString();
    }
    return TQVString(text.substr(first - 1, count));
}

} // namespace

TQVString FormatDicomDate(const TQVString& text)
{
    if (text.size() >= 3 && text[2] == '.') {
        return Part(text, 1, 10); // already day.month.year
    }
    // A text that is no date in any form a file writes ("1990/01/") is shown
    // as it stands: its characters moved would show a date it does not say.
    const TQVString date = DayMonthYearOfDicomDate(text);
    return date.empty() ? text : date;
}

TQVString FormatDicomTime(const TQVString& text)
{
    return Part(text, 1, 2) + ":" + Part(text, 3, 2) + ":" + Part(text, 5, 2);
}
