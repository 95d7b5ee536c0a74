#pragma once
// The one comparer implementation, instantiated for text, 32-bit signed and
// unsigned numbers, 64-bit numbers, doubles, dates, times and person names.

#include "QVCompareObjectFactory.h"
#include "QVDate.h"
#include "QVPersonName.h"
#include "QVValueType.h"

template <class T>
class QVCompareString : public IQVCompareString
{
public:
    bool compare(const TQVString& left, const TQVString& right, short mode) override;

    // The value a text stands for, and the text form that "like" compares.
    static T convert(const TQVString& text);
    static TQVString likeText(const T& value);
};

// Instantiated in QVCompareString.cpp for TQVString, int32_t, uint32_t,
// int64_t, double, QVDate, OFTime and QVPersonName.
