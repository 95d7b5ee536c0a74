#pragma once
// A text drawn into one row: a line break or another control character in
// a value (a patient name with CR LF from a file or an index) would make the
// painter draw further lines, over the rows above and below. Each CR LF, and
// each other control or line-separating character, shows as one blank.

#include <QString>

inline QString OneLineText(const QString& text)
{
    QString line;
    line.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const char16_t code = c.unicode();
        if (code == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        const bool breaks = code < 0x20 || code == 0x7F || code == 0x85 || code == 0x2028 || code == 0x2029;
        line += breaks ? QChar(u' ') : c;
    }
    return line;
}
