#pragma once
// The name of a file or folder as it travels through the system. Every
// constructor turns Windows separators ("\", as names read from files and media
// indexes carry them) into "/" and removes one trailing "/", except from the
// root "/" itself. A colon is an ordinary character.

#include "TQVPath.h"
#include "TQVString.h"

class TQVFilename : public TQVString
{
public:
    TQVFilename() = default;
    TQVFilename(const TQVString& text);
    TQVFilename(const char* text);
    TQVFilename(const TQVFilename&) = default;
    TQVFilename(TQVFilename&&) = default;
    TQVFilename& operator=(const TQVFilename&) = default;
    TQVFilename& operator=(TQVFilename&&) = default;
    ~TQVFilename() override = default;

    // The part after the last "/" ("/a/b.dcm" gives "b.dcm"); the whole text
    // when there is none.
    TQVString getName() const;
    // The part before the last "/" as a path ("/a/b.dcm" gives "/a/",
    // "/b.dcm" the root "/"); a name without "/" gives the path "/" too.
    TQVPath getDirectory() const;

    // directory + "/" + name, then the constructor's rule.
    static TQVFilename join(const TQVString& directory, const TQVString& name);
    // In place: the text becomes join(text, name).
    TQVFilename& appendName(const TQVString& name);

private:
    void normalize();
};
