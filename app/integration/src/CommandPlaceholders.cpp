// Placeholders ("%NAME%") of external program parameters and HL7 templates,
// filled from a study's row, one reading of the clock and the viewer user.

#include "CommandPlaceholders.h"

#include "Cp1252.h"
#include "DicomDateText.h"
#include "IQVDataset.h"
#include "QVEnvironment.h"
#include "RisUser.h"
#include "RowValues.h"
#include "TElTree.h"
#include "TItemData.h"

#include <ctime>
#include <fstream>
#include <iomanip>
#include <iterator>
#include <sstream>

namespace {

// Pads to at least two digits and cuts nothing: 7 becomes "07", 12 stays "12".
TQVString twoDigits(int32_t value)
{
    std::ostringstream text;
    text << std::setw(2) << std::setfill('0') << value;
    return text.str();
}

// A DICOM or ACR-NEMA date as DD.MM.YYYY; any other text as stored.
TQVString dayMonthYear(const TQVString& date)
{
    // An empty result means the text was not recognised as a date; the stored text is then
    // returned, so nothing the row holds is lost.
    const TQVString text = DayMonthYearOfDicomDate(date);
    return text.empty() ? date : text;
}

// The name in component form: separators "," ";" "_" become "^"; a name
// still without "^" has its blanks as separators (a pair counting once).
TQVString componentName(const TQVString& stored)
{
    // A name that already has "^" is taken as component form and left alone, blanks and commas
    // included.
    TQVString name = stored;
    if (name.find('^') != std::string::npos)
        return name;
    name.replaceAll(",", "^");
    name.replaceAll(";", "^");
    name.replaceAll("_", "^");
    // Blanks count only if no other separator was found: "Muster Anna" becomes "Muster^Anna", but
    // "Muster, Anna" becomes "Muster^ Anna" and keeps its blank.
    if (name.find('^') == std::string::npos) {
        name.replaceAll("  ", " ");
        name.replaceAll(" ", "^");
    }
    return name;
}

} // namespace

PlaceholderTime LocalPlaceholderTime()
{
    // The clock is read once, so date and time cannot come from either side of midnight.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm counts years from 1900 and months from 0, hence the two additions; the order must match
    // the fields of PlaceholderTime.
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec};
}

// Collects the row's values and the formatted clock texts first, then replaces one name after
// another in a copy of the text. A name not in the list stays in the result as written.
TQVString ExpandPlaceholdersAt(IQVDataset* row, const TQVString& text, const PlaceholderTime& now)
{
    const auto value = [row](uint16_t group, uint16_t element) { return rowvalues::Text(row, group, element); };
    const TQVString patientId = value(0x0010, 0x0020);
    const TQVString patientName = value(0x0010, 0x0010);
    const TQVString studyUid = value(0x0020, 0x000D);
    const TQVString modality = value(0x0008, 0x0060);
    const TQVString bodyPart = value(0x0018, 0x0015);
    const TQVString description = value(0x0008, 0x1030);
    const TQVString accession = value(0x0008, 0x0050);
    const TQVString admission = value(0x0038, 0x0010);
    const TQVString studyDate = value(0x0008, 0x0020);
    const TQVString birthDate = value(0x0010, 0x0030);

    // For 7 March 2024, 09:05:02 this gives "20240307" and "090502"; the dotted and colon forms
    // below give "07.03.2024" and "09:05:02".
    const TQVString date = TQVString(now.Year) + twoDigits(now.Month) + twoDigits(now.Day);
    const TQVString time = twoDigits(now.Hour) + twoDigits(now.Minute) + twoDigits(now.Second);
    const TQVString dateDotted = twoDigits(now.Day) + "." + twoDigits(now.Month) + "." + TQVString(now.Year);
    const TQVString timeColons = twoDigits(now.Hour) + ":" + twoDigits(now.Minute) + ":" + twoDigits(now.Second);

    // The closing "%" belongs to each name, so replacing "%DATE%" leaves "%DATE_DDMMYYYY%" intact.
    // The line-end replacement comes last and so also reaches CR LF brought in by inserted values.
    TQVString result = text;
    result.replaceAll("%DATETIME%", date + time);
    result.replaceAll("%DATE%", date);
    result.replaceAll("%TIME%", time);
    result.replaceAll("%DATE_DDMMYYYY%", dateDotted);
    result.replaceAll("%TIME_HHMMSS%", timeColons);
    result.replaceAll("%PATID%", patientId);
    result.replaceAll("%PATNAME%", patientName);
    result.replaceAll("%PATNAME_WELL%", componentName(patientName));
    result.replaceAll("%STUINSTANCEUID%", studyUid);
    result.replaceAll("%MODALITY%", modality);
    result.replaceAll("%BODYPART%", bodyPart);
    result.replaceAll("%STUDESC%", description);
    result.replaceAll("%ACCNUM%", accession);
    result.replaceAll("%ADMISSION%", admission);
    result.replaceAll("%STUDYDATE%", studyDate);
    result.replaceAll("%STUDYDATE_DDMMYYYY%", dayMonthYear(studyDate));
    result.replaceAll("%PATBIRTHDATE%", birthDate);
    result.replaceAll("%PATBIRTHDATE_DDMMYYYY%", dayMonthYear(birthDate));
    result.replaceAll("%USERNAME%", CurrentUserName);
    result.replaceAll("%USERID%", TQVString(CurrentRisUserID));
    // HL7 segments end with CR alone.
    result.replaceAll("\r\n", "\r");
    return result;
}

TQVString HL7FromTemplateAt(TElTreeItem* item, const TQVString& fileName, const PlaceholderTime& now)
{
    // The cast is not checked at run time: Data must be null or point to a TItemData.
    auto* data = item != nullptr ? static_cast<TItemData*>(item->Data) : nullptr;
    if (data == nullptr)
        return TQVString();
    // Folder and name are joined as they stand, with no separator added. A file that cannot be
    // opened gives the same empty text as an empty template.
    std::ifstream file(GetConfigDir() + fileName, std::ios::binary);
    if (!file)
        return TQVString();
    // The extra parentheses around the first argument keep this from being parsed as a function
    // declaration.
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // Cut before decoding, so bytes behind the NUL never reach the conversion.
    if (const size_t end = bytes.find('\0'); end != std::string::npos)
        bytes.resize(end);
    // Sites write their templates in Windows-1252 or in UTF-8.
    return ExpandPlaceholdersAt(data->GetDataset(), Cp1252ToUtf8(bytes, true), now);
}
