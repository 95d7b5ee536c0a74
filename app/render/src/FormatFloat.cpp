#include "FormatFloat.h"

#include "TApplication.h"

#include <QLocale>

#include <cmath>

TQVString FormatFloat(const TQVString& format, double value, const QLocale& locale)
{
    const size_t point = format.find('.');
    int decimals = 0;
    if (point != TQVString::npos)
        for (size_t i = point + 1; i < format.size() && (format[i] == '0' || format[i] == '#'); ++i)
            decimals += format[i] == '0' ? 1 : 0;
    const bool grouped = format.find(',') != TQVString::npos && (point == TQVString::npos || format.find(',') < point);
    QLocale numbers(locale);
    numbers.setNumberOptions(grouped ? QLocale::DefaultNumberOptions : QLocale::OmitGroupSeparator);
    if (!std::isfinite(value))
        return numbers.toString(value).toStdString();
    return numbers.toString(value, 'f', decimals).toStdString();
}

TQVString FormatFloat(const TQVString& format, double value)
{
    return FormatFloat(format, value, Application != nullptr ? Application->UserLocale() : QLocale::system());
}
