#pragma once
// How the text values of a DICOM dataset are encoded, and the conversion
// between that encoding and the UTF-8 of the program. A dataset with a
// Specific Character Set (0008,0005) follows it through DCMTK's character set
// conversion; one without it (the image server's requests and results) holds
// Windows-1252; an element that belongs to no dataset holds UTF-8.

#include "TQVString.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcvr.h>

#include <string>
#include <string_view>

class DcmItem;
class DcmObject;

class QVDicomTextCodec
{
public:
    enum class Kind { Utf8, Windows1252, CharacterSet };

    // The encoding of elements that belong to no dataset.
    static QVDicomTextCodec utf8();
    // The encoding the dataset's top-level Specific Character Set names;
    // Windows-1252 when it has none (or an empty one).
    static QVDicomTextCodec forDataset(DcmItem* dataset);
    static QVDicomTextCodec forCharacterSet(const TQVString& specificCharacterSet);

    Kind getKind() const { return m_kind; }
    const TQVString& getCharacterSet() const { return m_characterSet; }
    bool operator==(const QVDicomTextCodec& other) const;

    // Whether values of this VR are text that the conversion applies to.
    static bool isText(const DcmVR& vr);

    // Stored bytes of a value of the given VR to UTF-8 (DicomTextConverter).
    // What the conversion cannot do is shown as far as it can be: characters
    // marked, escape sequences left out (one WARN line).
    TQVString decode(std::string_view bytes, const DcmVR& vr) const;
    // UTF-8 text to the stored bytes. A character the encoding lacks becomes
    // "?" (one WARN line).
    std::string encode(std::string_view text, const DcmVR& vr) const;

    // Re-encodes every text value inside the node, sequences and items
    // included, from one encoding to another.
    static void recode(DcmObject& node, const QVDicomTextCodec& from, const QVDicomTextCodec& to);

private:
    QVDicomTextCodec(Kind kind, const TQVString& characterSet) : m_kind(kind), m_characterSet(characterSet) {}

    std::string encodeToCharacterSet(std::string_view text, const DcmVR& vr) const;

    Kind m_kind;
    TQVString m_characterSet;
};
