#pragma once
// The number texts of the reconstructed datasets, all with "." whatever the
// user's locale.

#include "TQVString.h"

// A DS value of a single-precision number: the shortest text that reads back
// as the same float, in plain decimal form when that fits the 16 characters
// a DS value may hold, else in exponent form. Not-a-number and infinite
// values, which no DS value can hold, give "0"; so does -0.
TQVString MprDecimalText(float value);

// The "0.00" form: two decimals, rounded; -0.00 gives "0.00".
TQVString MprTwoDecimalsText(float value);

// A double as a standard output stream writes it with default settings: at
// most six significant digits, no trailing zeros.
TQVString MprGeneralText(double value);
