#pragma once
// A folder path split into its components. The text always ends with "/", so
// file names append directly; an absolute path keeps its leading "/" (the
// root), which is not a component.

#include "QVStringSplitter.h"
#include "TQVString.h"

class TQVPath : public QVStringSplitter
{
public:
    // Windows separators ("\") in the text, as paths read from files carry
    // them, become "/". Empty components ("a//b") are dropped from the tokens
    // but stay in the text. An empty text becomes "/".
    TQVPath(const TQVString& text);
    TQVPath(const char* text);
    TQVPath(const TQVPath& other) = default;
    TQVPath& operator=(const TQVPath& other) = default;
    ~TQVPath() override = default;

    // Replaces the text; the components are those of the new text alone.
    TQVPath& operator=(const TQVString& text);

    // The text with its trailing "/".
    TQVString toString() const { return getText(); }
    static char getSeparator() { return '/'; }

private:
    // The text as the path types keep it: "\" turned into "/", ending in "/".
    static TQVString normalize(const TQVString& text);
};
