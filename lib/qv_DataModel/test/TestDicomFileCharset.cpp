// The character set of a file on disc, read from real files of python3-pydicom
// and from files that are not DICOM.

#include "DataModelTestSupport.h"
#include "QVDicomFileCharset.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

// Checks that the character set read from a file on disc comes back as the complete stored text,
// and as an empty string where there is none. One test runs a table of real files through the
// reader; the other uses a scratch text file and a path where nothing exists.
struct CharsetCase
{
    const char* name;
    std::filesystem::path file;
    std::string expected;
};

TEST(DicomFileCharset, ReadsTheWholeValueOrNothing)
{
    const CharsetCase cases[] = {
        {"one term", dmtest::pydicomCharsetFile("chrGerm.dcm"), "ISO_IR 100"},
        {"UTF-8", dmtest::pydicomCharsetFile("chrX1.dcm"), "ISO_IR 192"},
        {"code extensions keep every value", dmtest::pydicomCharsetFile("chrJapMulti.dcm"), "\\ISO 2022 IR 87"},
        {"an image beside its pixel data", dmtest::pydicomFile("CT_small.dcm"), "ISO_IR 100"},
        {"an empty element", dmtest::pydicomFile("empty_charset_LEI.dcm"), ""},
        {"no element", dmtest::pydicomFile("MR_small.dcm"), ""},
    };
    for (const CharsetCase& c : cases) {
        ASSERT_TRUE(devodirtest::SetupPydicomFile(c.file)) << c.name;
        EXPECT_EQ(QVReadFileCharacterSet(c.file.string()), c.expected) << c.name;
    }
}

TEST(DicomFileCharset, AFileThatIsNotDicomOrIsMissingHasNone)
{
    dmtest::TempFolder folder;
    const std::string text = folder.path() + "/notes.txt";
    // The temporary stream is destroyed at the end of this statement, which writes and closes the
    // file before it is read.
    std::ofstream(text) << "Befund folgt\n";
    EXPECT_EQ(QVReadFileCharacterSet(text), "");
    EXPECT_EQ(QVReadFileCharacterSet(folder.path() + "/missing.dcm"), "");
}

} // namespace
