#pragma once
// The numbered texts of the user interface, read from the language file
// "qvlanguage.dat" beside the program: an INI file in Windows-1252 with one
// section per language and one key "$<number>" per text.

#include "TIniFile.h"
#include "TQVString.h"

#include <cstdint>
#include <memory>

class QVLanguage
{
public:
    // The language "Deutsch", or the given one when it is not empty; the file
    // is the program folder's (GetExeDir). A missing file reads as empty.
    explicit QVLanguage(const TQVString& language);
    // The same with the language file at `fileName`.
    QVLanguage(const TQVString& language, const TQVString& fileName);

    // Takes the language when it is not empty; the next GetText uses it.
    void SetLanguage(const TQVString& language);
    const TQVString& Language() const { return m_language; }

    // The text of key "$" + number in the language's section; "???" when the
    // key is missing; empty when no file reader exists.
    TQVString GetText(int32_t number) const;

private:
    TQVString m_language = "Deutsch";
    std::unique_ptr<TIniFile> m_file;
};

// The process-wide text table every form reads; the start screen makes it
// with the configured language. Null until then.
extern std::unique_ptr<QVLanguage> TextTable;

// The numbered text of the process-wide table; empty while there is none.
TQVString GetUiText(int32_t number);
