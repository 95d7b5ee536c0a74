/*
 * Keeps names in one spelling and splits them at the last slash. The converting constructors and
 * join() all pass through normalize(), so the splitting methods search for "/" alone.
 */
#include "TQVFilename.h"

#include <algorithm>

TQVFilename::TQVFilename(const TQVString& text)
    : TQVString(text)
{
    normalize();
}

TQVFilename::TQVFilename(const char* text)
    : TQVString(text != nullptr ? TQVString(text) : TQVString())
{
    normalize();
}

void TQVFilename::normalize()
{
    std::replace(begin(), end(), '\\', '/');
    // The root keeps its "/": without it "/" would name the current folder.
    if (size() > 1 && back() == '/')
        pop_back();
}

TQVString TQVFilename::getName() const
{
    const size_t slash = rfind('/');
    if (slash == npos)
        return *this;
    return TQVString(substr(slash + 1));
}

TQVPath TQVFilename::getDirectory() const
{
    const size_t slash = rfind('/');
    if (slash == npos)
        return TQVPath(TQVString());
    // For "/b.dcm" the cut leaves an empty text, which TQVPath turns into "/".
    return TQVPath(TQVString(substr(0, slash)));
}

// An empty directory puts the name in the root: "" and "b" give "/b".
TQVFilename TQVFilename::join(const TQVString& directory, const TQVString& name)
{
    return TQVFilename(directory + "/" + name);
}

TQVFilename& TQVFilename::appendName(const TQVString& name)
{
    *this = join(*this, name);
    return *this;
}
