/*
 * Turns a date-time into display text, and into a blank-separated stream form that can be read
 * back.
 */
#include "QVDate.h"

#include "QVNumberText.h"

namespace {

// Fills up on the left and never cuts: 7 at width 2 gives "07", while 2019 at width 2 would stay
// "2019".
TQVString padded(unsigned value, size_t width)
{
    std::string text = qvnum::uintText(value);
    if (text.size() < width)
        text.insert(0, width - text.size(), '0');
    return TQVString(text);
}

} // namespace

TQVString QVDateTime::toString() const
{
    const OFDate& date = getDate();
    const OFTime& time = getTime();
    return padded(date.getDay(), 2) + "." + padded(date.getMonth(), 2) + "." + padded(date.getYear(), 4) + " "
           + padded(time.getHour(), 2) + ":" + padded(time.getMinute(), 2) + ":"
           + qvnum::fixedText(time.getSecond(), 2);
}

std::ostream& operator<<(std::ostream& os, const QVDateTime& value)
{
    const OFDate& date = value.getDate();
    const OFTime& time = value.getTime();
    // Seconds take the stream's current precision, so a long fraction may come back rounded.
    os << date.getYear() << ' ' << date.getMonth() << ' ' << date.getDay() << ' ' << time.getHour() << ' '
       << time.getMinute() << ' ' << time.getSecond() << ' ';
    return os;
}

std::istream& operator>>(std::istream& is, QVDateTime& value)
{
    unsigned year = 0, month = 0, day = 0, hour = 0, minute = 0;
    double seconds = 0.0;
    if (!(is >> year >> month >> day >> hour >> minute >> seconds))
        return is;
    // The stream form carries no time zone, so the value read gets 0.0.
    if (!value.setDateTime(year, month, day, hour, minute, seconds, 0.0))
        is.setstate(std::ios::failbit);
    return is;
}
