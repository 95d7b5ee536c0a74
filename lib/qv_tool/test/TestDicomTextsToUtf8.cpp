// The conversion of DICOM texts to UTF-8: what DCMTK converts, and what is
// shown where the conversion library it is built with lacks a code element
// (here the GNU C library's iconv, which has no JIS X 0208) or the bytes are
// not of their set.

#include "DicomTextsToUtf8.h"

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcitem.h>
#include <dcmtk/dcmdata/dcsequen.h>
#include <dcmtk/oflog/oflog.h>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>

namespace {

const char* const PersonNameDelimiters = "\\^=";

struct TextCase
{
    const char* name;
    const char* characterSet;
    const char* bytes;
    const char* text;
    bool whole;
};

std::ostream& operator<<(std::ostream& os, const TextCase& c)
{
    return os << c.name;
}

class DicomTexts : public ::testing::TestWithParam<TextCase>
{
protected:
    // DCMTK's refusals of the code elements it lacks are expected here.
    static void SetUpTestSuite() { OFLog::configure(OFLogger::FATAL_LOG_LEVEL); }
};

TEST_P(DicomTexts, AreReadInUtf8AsFarAsTheyCanBeAndNeverShowEscapes)
{
    const TextCase& c = GetParam();
    DicomTextConverter converter(c.characterSet);
    bool whole = true;
    const std::string text = converter.ToUtf8(c.bytes, PersonNameDelimiters, whole);
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(whole, c.whole);
    EXPECT_EQ(text.find('\x1B'), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Sets, DicomTexts,
    ::testing::Values(
        TextCase{"latin1", "ISO_IR 100", "Buc^J\xE9r\xF4me", "Buc^Jérôme", true},
        TextCase{"greek", "ISO_IR 126", "\xC4\xE9\xEF", "Διο", true},
        TextCase{"katakana", "ISO_IR 13", "\xD4\xCF\xC0\xDE^\xC0\xDB\xB3", "ﾔﾏﾀﾞ^ﾀﾛｳ", true},
        TextCase{"korean_after_a_return_to_ascii", "\\ISO 2022 IR 149",
                 "Hong=\x1B$)C\xFB\xF3\x1B(B^a\x1B$)C\xD1\xCE", "Hong=洪^a吉", true},
        // Read piece by piece for the kanji, each piece from its own escape
        // sequence on as DCMTK reads a whole value; the kanji, which DCMTK
        // leaves to a converter glibc does not name, as ISO-2022-JP. Korean
        // bytes after a return to ASCII are marked, once a character.
        TextCase{"korean_with_kanji", "\\ISO 2022 IR 149\\ISO 2022 IR 87",
                 "x=\x1B$)C\xFB\xF3\x1B$B;3\x1B(Bb\xD1\xCE^\x1B$)C\xD1\xCE",
                 "x=洪山b\xEF\xBF\xBD^吉", false},
        TextCase{"japanese_kanji", "\\ISO 2022 IR 87", "Yamada=\x1B$B;3ED\x1B(B^Tarou", "Yamada=山田^Tarou",
                 true},
        TextCase{"katakana_with_kanji", "ISO 2022 IR 13\\ISO 2022 IR 87",
                 "\xD4\xCF\xC0\xDE^\xC0\xDB\xB3=\x1B$B;3ED\x1B(J^x", "ﾔﾏﾀﾞ^ﾀﾛｳ=山田^x", true},
        TextCase{"first_term_without_extensions", "ISO_IR 100\\ISO 2022 IR 87", "M\xFCller=\x1B$B;3\x1B(B",
                 "Müller=山", true},
        // Kanji bytes of a row JIS X 0208 leaves empty are marked.
        TextCase{"kanji_not_of_their_set", "\\ISO 2022 IR 87", "A=\x1B$B\x29\x21\x1B(B", "A=\xEF\xBF\xBD",
                 false},
        TextCase{"escape_cut_short", "\\ISO 2022 IR 87", "ab\x1B$", "ab", true},
        // An escape sequence in a set without code extensions is no text.
        TextCase{"escape_in_a_single_set", "ISO_IR 100", "M\xFCller\x1B$B;3", "Müller\xEF\xBF\xBD", false},
        TextCase{"bytes_not_of_their_set", "GB18030", "W=\xCD\xF5\xFF",
                 "W=\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD", false},
        // A set the library does not know: read as Windows-1252, as texts of
        // no set are.
        TextCase{"unknown_single_set", "ISO_IR100", "M\xFCller", "Müller", false},
        TextCase{"utf8_is_left", "ISO_IR 192", "M\xC3\xBCller", "Müller", true},
        TextCase{"ascii_is_left", "\\ISO 2022 IR 87", "Plain^Name", "Plain^Name", true}));

TEST(DicomItemTexts, EveryItemIsConvertedByItsOwnSetAndThenSaysUtf8)
{
    OFLog::configure(OFLogger::FATAL_LOG_LEVEL);
    DcmItem dataset;
    dataset.putAndInsertString(DCM_SpecificCharacterSet, "ISO_IR 100");
    dataset.putAndInsertString(DCM_PatientName, "M\xFCller");
    DcmItem* inherits = nullptr;
    ASSERT_TRUE(dataset.findOrCreateSequenceItem(DCM_ReferencedStudySequence, inherits, -2).good());
    inherits->putAndInsertString(DCM_StudyDescription, "K\xF6rper");
    DcmItem* own = nullptr;
    ASSERT_TRUE(dataset.findOrCreateSequenceItem(DCM_ReferencedStudySequence, own, -2).good());
    own->putAndInsertString(DCM_SpecificCharacterSet, "\\ISO 2022 IR 87");
    own->putAndInsertString(DCM_StudyDescription, "a\x1B$B;3\x1B(Bb");

    const DicomTextsConverted done = ItemTextsToUtf8(dataset);

    const auto text = [](DcmItem& item, const DcmTagKey& tag) {
        OFString value;
        item.findAndGetOFStringArray(tag, value);
        return std::string(value.c_str());
    };
    EXPECT_EQ(text(dataset, DCM_PatientName), "Müller");
    EXPECT_EQ(text(*inherits, DCM_StudyDescription), "Körper");
    EXPECT_EQ(text(*own, DCM_StudyDescription), "a山b");
    EXPECT_EQ(text(dataset, DCM_SpecificCharacterSet), "ISO_IR 192");
    EXPECT_EQ(text(*own, DCM_SpecificCharacterSet), "ISO_IR 192");
    EXPECT_EQ(done.Values, 3u);
    // Every text converted whole: none to tell.
    EXPECT_EQ(done.InPart, 0u);
}

} // namespace
