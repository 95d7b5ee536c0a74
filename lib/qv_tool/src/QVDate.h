#pragma once
// Calendar values: DCMTK's date and date-time with the stream and display
// forms the event texts and the dialogs use.

#include "TQVString.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/ofstd/ofdate.h>
#include <dcmtk/ofstd/ofdatime.h>
#include <dcmtk/ofstd/oftime.h>

#include <istream>
#include <ostream>

class QVDate : public OFDate
{
public:
    QVDate() = default;
    QVDate(unsigned year, unsigned month, unsigned day) : OFDate(year, month, day) {}
    QVDate(const OFDate& date) : OFDate(date) {}
    virtual ~QVDate() = default;
};

class QVDateTime : public OFDateTime
{
public:
    QVDateTime() = default;
    QVDateTime(const OFDateTime& dateTime) : OFDateTime(dateTime) {}
    QVDateTime(const OFDate& date, const OFTime& time) : OFDateTime(date, time) {}
    virtual ~QVDateTime() = default;

    // "dd.MM.yyyy hh:mm:" + seconds with two decimals, not zero-padded
    // ("16.12.2019 10:05:7.50").
    TQVString toString() const;
};

// "year month day hour minute seconds " (each followed by one blank).
std::ostream& operator<<(std::ostream& os, const QVDateTime& value);
// Reads the six fields of the stream form. Input that ends or breaks part-way,
// or names no valid date and time, fails the stream and leaves the value as
// it was.
std::istream& operator>>(std::istream& is, QVDateTime& value);
