/*
 * Splits a path at its last separator; both functions pass a copy, because the shared helper
 * shortens the text it searches.
 */
#include "PathParts.h"

namespace {

// The path without one trailing separator, and where its last separator is.
size_t lastSeparator(TQVString& text)
{
    // Only one is dropped: "a/b/" splits into "a" and "b", but "a/b//" into "a/b" and an empty
    // last part.
    if (!text.empty() && (text.back() == '\\' || text.back() == '/')) {
        text.pop_back();
    }
    return text.find_last_of("\\/");
}

} // namespace

TQVString ExtractLastPathPart(const TQVString& path)
{
    TQVString text = path;
    const size_t at = lastSeparator(text);
    if (at == TQVString::npos) {
        return TQVString();
    }
    return TQVString(text.substr(at + 1));
}

TQVString ExtractParentPath(const TQVString& path)
{
    TQVString text = path;
    const size_t at = lastSeparator(text);
    if (at == TQVString::npos) {
        return TQVString();
    }
    return TQVString(text.substr(0, at));
}
