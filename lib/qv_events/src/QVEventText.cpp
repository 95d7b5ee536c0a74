/*
 * Converts between the program's values and the two forms events travel in, a text stream and a
 * dataset. The stream helpers report trouble through the stream's fail state, while the dataset
 * helpers and text parsers answer false. In both cases the caller's value is stored only after a
 * successful read, so an object keeps what it had when a field is missing. Dates from either form
 * pass one shared calendar check before they are accepted.
 */
#include "QVEventText.h"

#include "Cp1252.h"
#include "IQVDataset.h"
#include "QVDicomDataElement.h"
#include "QVSizedChar.h"

#include <cstdio>
#include <locale>
#include <string>

namespace qvevent {

// A locale with digit grouping could write 16384 as 16,384, and a classic reader would stop at the
// comma.
void useClassicLocale(std::ios_base& stream)
{
    static const std::locale classic = std::locale::classic();
    if (!(stream.getloc() == classic))
        stream.imbue(classic);
}

// The count is taken after the encoding is chosen: "é" fits Windows-1252 and counts as 1 byte,
// while a Greek alpha sends the whole text as UTF-8 and counts as 2. No blank follows the bytes,
// so callers add their own separator.
void writeSizedText(std::ostream& os, const TQVString& text)
{
    QVSizedChar buffer;
    if (FitsCp1252(text)) {
        const std::string bytes = Utf8ToCp1252(text);
        buffer.set(bytes.data(), static_cast<int>(bytes.size()));
    } else {
        buffer.set(text.data(), static_cast<int>(text.size()));
    }
    os << buffer;
}

TQVString readSizedText(std::istream& is)
{
    QVSizedChar buffer;
    is >> buffer;
    // An empty text and a failed read both end here with an empty result; only the stream's state
    // tells them apart.
    if (buffer.getSize() <= 0)
        return TQVString();
    return Cp1252ToUtf8(std::string_view(buffer.getData(), static_cast<size_t>(buffer.getSize())), true);
}

template <>
void readField<TQVString>(std::istream& is, TQVString& field)
{
    TQVString text = readSizedText(is);
    // Tests for failure, not for end of input, so a text that ends exactly with the stream is
    // still stored.
    if (is)
        field = std::move(text);
}

// Answers true with count 0 when nothing can be read, leaving the stream failed, so false means
// only a count that is too large: 100000 passes, 100001 does not. A negative number is handed on
// as it is, and a loop counting up to it runs no times.
bool readListCount(std::istream& is, int64_t& count)
{
    count = 0;
    int64_t value = 0;
    if (!(is >> value))
        return true;
    if (value > static_cast<int64_t>(MaxTextCount)) {
        is.setstate(std::ios::failbit);
        return false;
    }
    count = value;
    return true;
}

void skipOne(std::istream& is)
{
    is.get();
}

namespace {

// DCMTK takes any day up to 31 in any month; the texts come from outside, so
// a day the month does not have is refused here.
bool isCalendarDay(unsigned year, unsigned month, unsigned day)
{
    // The month is checked first because it indexes this table. February gets its extra day below:
    // 29 February is valid in 2024 and 2000, but not in 1900.
    static const unsigned kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12 || day < 1)
        return false;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return day <= kDays[month - 1] + (month == 2 && leap ? 1u : 0u);
}

// Sets the value when the fields name a valid date and time.
bool setEventDateTime(QVDateTime& value, unsigned year, unsigned month, unsigned day, unsigned hour,
                      unsigned minute, double seconds)
{
    if (!isCalendarDay(year, month, day))
        return false;
    // Filled apart from the caller's value, which stays untouched if the time part is refused.
    QVDateTime read;
    if (!read.setDateTime(year, month, day, hour, minute, seconds, 0.0))
        return false;
    value = read;
    return true;
}

} // namespace

void writeDateTime(std::ostream& os, const QVDateTime& value)
{
    os << value;
}

void readDateTime(std::istream& is, QVDateTime& value)
{
    unsigned year = 0, month = 0, day = 0, hour = 0, minute = 0;
    double seconds = 0.0;
    // A broken-off extraction has already failed the stream, so returning is enough.
    if (!(is >> year >> month >> day >> hour >> minute >> seconds))
        return;
    // Must come before the calendar check, which would refuse month 0 and so reject the empty
    // date-time.
    if (year == 0 && month == 0 && day == 0 && hour == 0 && minute == 0 && seconds == 0.0) {
        value = QVDateTime();
        return;
    }
    if (!setEventDateTime(value, year, month, day, hour, minute, seconds))
        is.setstate(std::ios::failbit);
}

TQVString dateTimeText(const QVDateTime& value)
{
    const OFDate& date = value.getDate();
    const OFTime& time = value.getTime();
    // The remainders hold each field to its width, so the text has 14 digits and fits the buffer:
    // 5 March 2024, 07:08:09.75 becomes 20240305070809.
    char text[32];
    std::snprintf(text, sizeof text, "%04u%02u%02u%02u%02u%02u", date.getYear() % 10000u, date.getMonth() % 100u,
                  date.getDay() % 100u, time.getHour() % 100u, time.getMinute() % 100u,
                  time.getIntSecond() % 100u);
    return TQVString(text);
}

namespace {

// "dd.MM.yyyy hh:mm:s(.ss)", the form QVDateTime::toString writes.
bool parseDayFirst(const TQVString& text, QVDateTime& value)
{
    unsigned day = 0, month = 0, year = 0, hour = 0, minute = 0;
    int consumed = 0;
    // The %n is not counted in the result and is reached only after the second colon. "05.03.2024
    // 07:08" converts all five numbers but leaves consumed at 0, and is refused.
    if (std::sscanf(text.c_str(), "%2u.%2u.%4u %2u:%2u:%n", &day, &month, &year, &hour, &minute, &consumed) != 5
        || consumed == 0)
        return false;
    // The seconds: digits with an optional fraction, read without the locale.
    const char* rest = text.c_str() + consumed;
    double seconds = 0.0;
    bool digits = false;
    while (*rest >= '0' && *rest <= '9') {
        seconds = seconds * 10.0 + (*rest - '0');
        digits = true;
        ++rest;
    }
    if (*rest == '.') {
        ++rest;
        // Each further digit weighs a tenth of the one before: "9.75" goes from 9 to 9.7 to 9.75.
        double scale = 0.1;
        while (*rest >= '0' && *rest <= '9') {
            seconds += scale * (*rest - '0');
            scale /= 10.0;
            digits = true;
            ++rest;
        }
    }
    while (*rest == ' ')
        ++rest;
    // Trailing blanks are allowed, other leftovers are not. The digits flag refuses empty seconds
    // or a lone point, yet ".5" passes as 0.5.
    if (!digits || *rest != '\0')
        return false;
    return setEventDateTime(value, year, month, day, hour, minute, seconds);
}

} // namespace

bool parseDateTimeText(const TQVString& text, QVDateTime& value)
{
    // A point as third character marks the day-first form; the ISO forms have a digit there.
    if (text.size() > 2 && text[2] == '.')
        return parseDayFirst(text, value);
    QVDateTime read;
    if (!read.setISOFormattedDateTime(OFString(text.c_str())))
        return false;
    // The ISO parser lets 30 February through, so the day is checked again before the value is
    // stored.
    const OFDate& date = read.getDate();
    if (!isCalendarDay(date.getYear(), date.getMonth(), date.getDay()))
        return false;
    value = read;
    return true;
}

QVTagAddress eventItem()
{
    QVTagAddress address(0x9911, 0x1000, 0);
    address.append(0xFFFE, 0xE000, 0);
    return address;
}

QVTagAddress eventElement(uint16_t element)
{
    QVTagAddress address = eventItem();
    address.append(0x9911, element, 0);
    return address;
}

void insertText(IQVDataset* dataset, const QVTagAddress& address, const TQVString& value)
{
    // The element lives only for this call, so the dataset must take what it needs from it during
    // the insert.
    const QVDicomDataElement element(address, value);
    dataset->insertElement(&element);
}

bool readText(IQVDataset* dataset, const QVTagAddress& address, TQVString& value)
{
    const std::unique_ptr<IQVDataElement> element = dataset->getElement(address);
    if (!element)
        return false;
    value = element->getString();
    return true;
}

bool readUint16(IQVDataset* dataset, const QVTagAddress& address, uint16_t& value)
{
    const std::unique_ptr<IQVDataElement> element = dataset->getElement(address);
    if (!element)
        return false;
    value = element->getUint16();
    return true;
}

bool readSint32(IQVDataset* dataset, const QVTagAddress& address, int32_t& value)
{
    const std::unique_ptr<IQVDataElement> element = dataset->getElement(address);
    if (!element)
        return false;
    value = element->getSint32();
    return true;
}

bool readInt64(IQVDataset* dataset, const QVTagAddress& address, int64_t& value)
{
    TQVString text;
    if (!readText(dataset, address, text))
        return false;
    // Without this check a blank text would overwrite the caller's number instead of leaving it
    // alone.
    if (text.find_first_of("0123456789") == TQVString::npos)
        return false;
    value = text.toInt64();
    return true;
}

} // namespace qvevent
