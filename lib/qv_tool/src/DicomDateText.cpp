/*
 * Cuts year, month and day out of the text by position and joins them in reverse order once all
 * three prove to be digits.
 */
#include "DicomDateText.h"

#include <string>

namespace {

bool Digits(std::string_view text)
{
    for (const char c : text)
        if (c < '0' || c > '9')
            return false;
    return !text.empty();
}

} // namespace

TQVString DayMonthYearOfDicomDate(std::string_view text)
{
    std::string_view year;
    std::string_view month;
    std::string_view day;
    if (text.size() >= 10 && text[4] == '.' && text[7] == '.') {
        year = text.substr(0, 4);
        month = text.substr(5, 2);
        day = text.substr(8, 2);
    } else if (text.size() >= 8) {
        year = text.substr(0, 4);
        month = text.substr(4, 2);
        day = text.substr(6, 2);
    }
    // For text under eight characters all three views are still empty, which Digits refuses.
    if (!Digits(year) || !Digits(month) || !Digits(day))
        return TQVString();
    return TQVString(std::string(day) + "." + std::string(month) + "." + std::string(year));
}
