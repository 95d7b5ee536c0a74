#pragma once
// A person's name split into the five components of a DICOM person name. It
// reads the DICOM form (Family^Given^Middle^Prefix^Suffix), a comma form
// (Family, Given, Middle, Prefix, Suffix) and a blank form (Family Given).

#include "TQVString.h"

#include <cstdint>
#include <ostream>

class QVPersonName
{
public:
    explicit QVPersonName(const TQVString& text);
    QVPersonName(const QVPersonName&) = default;
    QVPersonName& operator=(const QVPersonName&) = default;
    virtual ~QVPersonName() = default;

    const TQVString& GetFamilyName() const { return m_familyName; }
    const TQVString& GetGivenName() const { return m_givenName; }
    const TQVString& GetMiddleName() const { return m_middleName; }
    const TQVString& GetNamePrefix() const { return m_namePrefix; }
    const TQVString& GetNameSuffix() const { return m_nameSuffix; }

    // All five components equal, byte for byte.
    bool operator==(const QVPersonName& other) const;

private:
    void parse();

    TQVString m_text;
    TQVString m_familyName;
    TQVString m_givenName;
    TQVString m_middleName;
    TQVString m_namePrefix;
    TQVString m_nameSuffix;
};

// The non-empty components, one blank apart: prefix, family, middle, given, suffix.
std::ostream& operator<<(std::ostream& os, const QVPersonName& name);

// A DICOM person name as the program shows it to a person (the navigator's
// rows of a folder, the corner texts of an image): the family name and the
// given name one blank apart, taken from the first component group that
// holds either (the alphabetic one, else the ideographic, else the phonetic);
// middle name, prefix and suffix are left out. A value without "^" is read
// as the constructor reads a typed name. Empty when no group holds a name.
TQVString ShownPersonName(const TQVString& value);

// Whether the data dictionary gives the element the value representation of
// a person name (PN).
bool IsPersonNameElement(uint16_t group, uint16_t element);
