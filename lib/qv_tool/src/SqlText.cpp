/*
 * Turns a text into a quoted SQL literal in one pass; O'Neil becomes 'O''Neil'.
 */
#include "SqlText.h"

TQVString QuoteSqlText(const TQVString& text)
{
    TQVString quoted;
    quoted.reserve(text.size() + 2);
    quoted += '\'';
    for (const char c : text) {
        quoted += c;
        if (c == '\'')
            quoted += '\'';
    }
    quoted += '\'';
    return quoted;
}
