#include "FormatFloat.h"

#include "TApplication.h"

#include <QLocale>

#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// The last numbers formatted on this thread: the overlays of a tile write
// the same few measurement values on every paint, and the locale's number
// formatting costs more than the rest of their legend.
struct FormattedNumber {
    TQVString Format;
    uint64_t Value = 0;
    QLocale Locale;
    TQVString Text;
};
constexpr size_t RememberedNumbers = 16;

TQVString formatNumber(const TQVString& format, double value, const QLocale& locale)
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

} // namespace

TQVString FormatFloat(const TQVString& format, double value, const QLocale& locale)
{
    // Keyed on the value's bits (so 0.0 and -0.0 or two NaNs stay apart) and
    // the locale (its data and number options).
    static thread_local std::vector<FormattedNumber> remembered;
    static thread_local size_t next = 0;
    const uint64_t bits = std::bit_cast<uint64_t>(value);
    for (const FormattedNumber& known : remembered)
        if (known.Value == bits && known.Format == format && known.Locale == locale)
            return known.Text;
    FormattedNumber formatted{format, bits, locale, formatNumber(format, value, locale)};
    if (remembered.size() < RememberedNumbers) {
        remembered.push_back(std::move(formatted));
        return remembered.back().Text;
    }
    remembered[next] = std::move(formatted);
    const TQVString& text = remembered[next].Text;
    next = (next + 1) % RememberedNumbers;
    return text;
}

TQVString FormatFloat(const TQVString& format, double value)
{
    return FormatFloat(format, value, Application != nullptr ? Application->UserLocale() : QLocale::system());
}
