#pragma once
// Texts put into SQL statements: between single quotes, every apostrophe of
// the text doubled, so that a caption or a name from patient data can neither
// end the literal nor add to the statement.

#include "TQVString.h"

// 'text' with every ' written as ''.
TQVString QuoteSqlText(const TQVString& text);
