/*
 * Brings path text into one form before the base splitter cuts it at "/"; construction and
 * assignment both go through normalize(), so the closing slash is guaranteed.
 */
#include "TQVPath.h"

#include <algorithm>

TQVString TQVPath::normalize(const TQVString& text)
{
    TQVString result(text);
    std::replace(result.begin(), result.end(), '\\', '/');
    if (result.empty() || result.back() != '/')
        result += '/';
    return result;
}

TQVPath::TQVPath(const TQVString& text)
    : QVStringSplitter(normalize(text), "/", false)
{
}

TQVPath::TQVPath(const char* text)
    : TQVPath(text != nullptr ? TQVString(text) : TQVString())
{
}

TQVPath& TQVPath::operator=(const TQVString& text)
{
    setText(normalize(text));
    return *this;
}
