/*
 * Compares two texts as values of a chosen type: compare() converts both with convert() and then
 * decides by mode. "Like" turns the values back into text through likeText() and searches one in
 * the other, so it sees the converted values and not the input. The remaining modes go to an
 * ordering helper, except for person names, which are only tested for equality.
 */
#include "QVCompareString.h"

#include "QVStringSplitter.h"

#include <dcmtk/ofstd/ofstring.h>

#include <sstream>
#include <type_traits>

namespace {

// The search runs both ways, so the order of the arguments does not matter: 5 is like 15 and 15 is
// like 5. Empty texts are refused first, because an empty text is found in every text and would
// match everything.
bool likeTexts(const TQVString& left, const TQVString& right)
{
    if (left.empty() || right.empty())
        return false;
    return left.find(right) != std::string::npos || right.find(left) != std::string::npos;
}

// Order-based modes for the types with a full ordering.
template <class T>
bool compareOrdered(const T& l, const T& r, short mode)
{
    switch (mode) {
    case QV_COMPARE_EQUAL:
        return l == r;
    case QV_COMPARE_GREATER:
        return l > r;
    case QV_COMPARE_GREATER_OR_EQUAL:
        return l >= r;
    case QV_COMPARE_SMALLER:
        return l < r;
    case QV_COMPARE_SMALLER_OR_EQUAL:
        return l <= r;
    default:
        return false;
    }
}

// Doubles: equality and the "not greater" modes are written as negations,
// which decides how NaN compares.
bool compareDoubles(double l, double r, short mode)
{
    // With a NaN on either side each built-in comparison is false, so EQUAL, SMALLER and
    // SMALLER_OR_EQUAL answer true and the two greater modes answer false. Writing l < r in place
    // of !(l >= r) would change that.
    switch (mode) {
    case QV_COMPARE_EQUAL:
        return !(l < r) && !(l > r);
    case QV_COMPARE_GREATER:
        return l > r;
    case QV_COMPARE_GREATER_OR_EQUAL:
        return l >= r;
    case QV_COMPARE_SMALLER:
        return !(l >= r);
    case QV_COMPARE_SMALLER_OR_EQUAL:
        return !(l > r);
    default:
        return false;
    }
}

} // namespace

template <class T>
bool QVCompareString<T>::compare(const TQVString& left, const TQVString& right, short mode)
{
    // Both conversions run before the mode is looked at, so one that throws does so even for a
    // mode that would answer false.
    const T l = convert(left);
    const T r = convert(right);
    if (mode == QV_COMPARE_LIKE)
        return likeTexts(likeText(l), likeText(r));
    if constexpr (std::is_same_v<T, QVPersonName>) {
        // Names have no order: only equality counts.
        return mode == QV_COMPARE_EQUAL && l == r;
    } else if constexpr (std::is_same_v<T, double>) {
        return compareDoubles(l, r, mode);
    } else {
        return compareOrdered(l, r, mode);
    }
}

// Conversions.

template <>
TQVString QVCompareString<TQVString>::convert(const TQVString& text)
{
    return text;
}

template <>
int32_t QVCompareString<int32_t>::convert(const TQVString& text)
{
    return text.toLong();
}

template <>
uint32_t QVCompareString<uint32_t>::convert(const TQVString& text)
{
    return text.toULong();
}

template <>
int64_t QVCompareString<int64_t>::convert(const TQVString& text)
{
    return text.toInt64();
}

template <>
double QVCompareString<double>::convert(const TQVString& text)
{
    return text.toDouble();
}

template <>
QVDate QVCompareString<QVDate>::convert(const TQVString& text)
{
    // YYYY-MM-DD; missing parts count as 0.
    const QVStringSplitter parts(text, "-", false);
    return QVDate(parts.getToken(0).toULong(), parts.getToken(1).toULong(), parts.getToken(2).toULong());
}

template <>
OFTime QVCompareString<OFTime>::convert(const TQVString& text)
{
    // HH:MM:SS, whole seconds only; missing parts count as 0.
    const QVStringSplitter parts(text, ":", false);
    return OFTime(parts.getToken(0).toULong(), parts.getToken(1).toULong(), parts.getToken(2).toULong());
}

template <>
QVPersonName QVCompareString<QVPersonName>::convert(const TQVString& text)
{
    return QVPersonName(text);
}

// Text forms for "like".

template <>
TQVString QVCompareString<TQVString>::likeText(const TQVString& value)
{
    return value;
}

template <>
TQVString QVCompareString<int32_t>::likeText(const int32_t& value)
{
    return TQVString(static_cast<long long>(value));
}

template <>
TQVString QVCompareString<uint32_t>::likeText(const uint32_t& value)
{
    return TQVString(static_cast<unsigned long long>(value));
}

template <>
TQVString QVCompareString<int64_t>::likeText(const int64_t& value)
{
    return TQVString(static_cast<long long>(value));
}

template <>
TQVString QVCompareString<double>::likeText(const double& value)
{
    return TQVString(value);
}

template <>
TQVString QVCompareString<QVDate>::likeText(const QVDate& value)
{
    OFString text;
    // An invalid date becomes an empty text, which likeTexts() never matches, so two unusable
    // dates are not like each other.
    if (!value.isValid() || !value.getISOFormattedDate(text, OFTrue))
        return TQVString();
    return TQVString(text.c_str());
}

template <>
TQVString QVCompareString<OFTime>::likeText(const OFTime& value)
{
    OFString text;
    // The flags ask for seconds and colons but no fraction and no time zone, which gives texts
    // such as 09:30:00.
    if (!value.isValid() || !value.getISOFormattedTime(text, OFTrue, OFFalse, OFFalse, OFTrue))
        return TQVString();
    return TQVString(text.c_str());
}

template <>
TQVString QVCompareString<QVPersonName>::likeText(const QVPersonName& value)
{
    // The text form is what the stream operator of the name writes, so a change there also changes
    // what "like" matches.
    std::ostringstream os;
    os << value;
    return TQVString(os.str());
}

// These lines must stay below the specializations, since compare() uses convert() and likeText()
// and a specialization may not follow its first use. A new type needs both functions and a line
// here, or the linker finds no code for it.
template class QVCompareString<TQVString>;
template class QVCompareString<int32_t>;
template class QVCompareString<uint32_t>;
template class QVCompareString<int64_t>;
template class QVCompareString<double>;
template class QVCompareString<QVDate>;
template class QVCompareString<OFTime>;
template class QVCompareString<QVPersonName>;
