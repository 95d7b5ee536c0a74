#pragma once
// The class library's FormatFloat for the number patterns the program uses:
// "0", "0.0", "#,##0.0", "#,##0.00" and the like. Digits are grouped by
// thousands when the pattern holds a ",", the value is rounded to as many
// decimals as the pattern has "0"s after its ".", and the separators are the
// locale's ("12.345,6" under German settings).

#include "TQVString.h"

class QLocale;

TQVString FormatFloat(const TQVString& format, double value, const QLocale& locale);

// The same with the user's regional settings: the application's user locale,
// else the system locale.
TQVString FormatFloat(const TQVString& format, double value);
