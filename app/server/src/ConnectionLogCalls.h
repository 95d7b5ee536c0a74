#pragma once
// The dated lines of the ZAZ connection log.

#include "TQVString.h"

// TNEWDATAFORM::AddConnectionLog: the text with the current date and time and
// two blanks in front, handed to the controller form's window as a status
// line (copy-data kind -1).
void AddConnectionLog(const TQVString& text);
