#pragma once
// The one conversion of the texts of DICOM objects (files, DICOMDIR records,
// datasets) from their Specific Character Set (0008,0005) into the program's
// UTF-8, over DCMTK's character set conversion.
//
// Where that conversion cannot do a whole value, what it can do is shown:
// the conversion library DCMTK is built with may lack a code element (the
// GNU C library's iconv has no JIS X 0208 for "ISO 2022 IR 87" or
// JIS X 0212 for "ISO 2022 IR 159"), or a value may hold bytes its set does
// not define. Such a value is converted piece by piece between its escape
// sequences and delimiters, in the code elements the library has; a piece
// it cannot convert keeps its ASCII letters and shows every other character
// as U+FFFD. An escape sequence never reaches the text.

#include <dcmtk/config/osconfig.h>
#include <dcmtk/ofstd/ofstring.h>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

class DcmItem;
class DcmSpecificCharacterSet;

// The character that stands for one that cannot be converted.
extern const char* const UnconvertedCharacter;

// Plain ASCII without the escape that switches ISO 2022 code elements reads
// the same in every character set, so it needs no conversion.
bool IsPlainAscii(std::string_view bytes);

class DicomTextConverter
{
public:
    // `characterSet`: the whole value of (0008,0005), its terms separated
    // by "\" ("ISO 2022 IR 13\ISO 2022 IR 87").
    explicit DicomTextConverter(std::string characterSet);
    ~DicomTextConverter();
    DicomTextConverter(const DicomTextConverter&) = delete;
    DicomTextConverter& operator=(const DicomTextConverter&) = delete;

    // Whether the set's texts need converting at all: not for an empty set
    // (the default repertoire) nor for "ISO_IR 192" (UTF-8 already).
    bool Converts() const { return m_converts; }
    const std::string& CharacterSet() const { return m_characterSet; }

    // The bytes of one value (all of its values, separated by "\") in
    // UTF-8; `delimiters` the characters that end a piece of a value of its
    // VR (DcmVR::getDelimiterChars). `whole` turns false when some of it
    // could not be converted.
    std::string ToUtf8(std::string_view bytes, const OFString& delimiters, bool& whole);

private:
    // `whole` turns false when a piece is marked or read as Windows-1252.
    std::string pieceByPiece(std::string_view bytes, const OFString& delimiters, bool& whole);
    bool convertPiece(std::string_view bytes, std::string& out);
    DcmSpecificCharacterSet* reduced();

    std::string m_characterSet;
    bool m_converts = false;
    // The whole set, when the library has all of its code elements; made
    // when first needed (most texts are ASCII and need none).
    std::unique_ptr<DcmSpecificCharacterSet> m_full;
    bool m_fullTried = false;
    // The set without the code elements the library lacks, made when first
    // needed; null when not even that can be selected.
    std::unique_ptr<DcmSpecificCharacterSet> m_reduced;
    bool m_reducedTried = false;
    // Whether the reduced set has code extensions (more than one term), so
    // that the library follows escape sequences.
    bool m_reducedExtended = false;
};

// What converting an item's texts did.
struct DicomTextsConverted
{
    // The values converted, and those of them converted only in part.
    size_t Values = 0;
    size_t InPart = 0;
    // The character set of the first value converted in part.
    std::string CharacterSet;
};

// Converts every text of the item, and of the items of its sequences, to
// UTF-8: each item by its own Specific Character Set, else by the set of the
// item around it (`outerCharacterSet` for the item given). An item whose
// texts were converted gets "ISO_IR 192" as its set, so that nothing
// converts them again.
DicomTextsConverted ItemTextsToUtf8(DcmItem& item, const OFString& outerCharacterSet = OFString());
