// A medium's files are the files inside it: links on a medium that lead
// out of it are neither read nor written through. A pictures' folder that
// is a link elsewhere is not written into, and a file that is a link to a
// file elsewhere (another patient's study) is not imported, whether the
// folder is scanned or its index names the link; the log says what was left
// out.

#include "FolderImportTestSupport.h"

#include "ConvertedDicom.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using folderimport::CtSmall;
using folderimport::DemoPatient;
using folderimport::OtherPatient;

class MediumLinks : public folderimport::FolderImportWindow
{
protected:
    TElTree& downloadsTree() { return *window->ElTree4; }
    std::vector<std::string> patients()
    {
        std::vector<std::string> names;
        for (TElTreeItem* item = downloadsTree().Items().GetFirstNode(); item != nullptr; item = item->GetNextSibling())
            names.push_back(item->Text());
        return names;
    }
};

TEST_F(MediumLinks, APicturesFolderLinkedElsewhereIsNotWrittenInto)
{
    const std::string elsewhere = folder("elsewhere");
    devodirtest::writeFile(elsewhere + "/CT1.bmp", "canary");
    const std::string path = folder("study");
    ASSERT_TRUE(devodirtest::ModifiedCopy(CtSmall, path + "/CT1", DemoPatient));
    fs::create_directory_symlink(elsewhere, path + "/Thumb");

    importAnew(path);

    EXPECT_EQ(devodirtest::readFile(elsewhere + "/CT1.bmp"), "canary");
    EXPECT_EQ(std::distance(fs::directory_iterator(elsewhere), fs::directory_iterator()), 1);
    // The image is imported all the same, its picture kept elsewhere.
    ASSERT_EQ(patients().size(), 1u);
    EXPECT_NE(patients()[0].find("DEMO-0001"), std::string::npos) << patients()[0];
}

TEST_F(MediumLinks, FilesLinkedFromOutsideAreNeitherScannedNorTakenFromTheIndex)
{
    const std::string elsewhere = folder("elsewhere");
    ASSERT_TRUE(devodirtest::ModifiedCopy(CtSmall, elsewhere + "/secret.dcm", OtherPatient));
    const std::string path = folder("study");
    ASSERT_TRUE(devodirtest::ModifiedCopy(CtSmall, path + "/CT1", DemoPatient));
    fs::create_symlink(elsewhere + "/secret.dcm", path + "/LINK1");
    fs::create_symlink("../elsewhere/secret.dcm", path + "/LINK2");
    devodirtest::LogCapture log;

    const std::string message = importAnew(path);

    ASSERT_EQ(patients().size(), 1u);
    EXPECT_NE(patients()[0].find("DEMO-0001"), std::string::npos) << patients()[0];
    EXPECT_EQ(message.find("LINK"), std::string::npos) << message;
    const std::string index = devodirtest::readFile(path + "/content.inv");
    EXPECT_EQ(index.find("OTHER-0002"), std::string::npos) << index;
    EXPECT_FALSE(fs::exists(path + "/Thumb/LINK1.bmp"));
    EXPECT_EQ(log.count("ScanImportFolder: " + path + ": 2 links leading out of"), 1u) << log.text();

    // An index that names the link as a row of its own (written after
    // everything else, so its times do not give the link away).
    const size_t rowStart = index.find("\r\n") + 2;
    // The row alone, without the study values after the rows.
    const std::string first = index.substr(rowStart, index.find("\r\n", rowStart) - rowStart);
    std::string row = first;
    row.replace(row.find(";;;CT1;;;"), 9, ";;;LINK1;;;");
    row.replace(row.find("DEMO-0001"), 9, "OTHER-0002");
    fs::remove(path + "/content.inv");
    devodirtest::writeFile(path + "/content.inv", "2\r\n" + first + "\r\n" + row);
    devodirtest::LogCapture again;

    importAnew(path);

    ASSERT_EQ(patients().size(), 1u);
    EXPECT_NE(patients()[0].find("DEMO-0001"), std::string::npos) << patients()[0];
    EXPECT_EQ(again.count("content.inv of " + path + ": 1 links leading out of"), 1u) << again.text();
}

} // namespace
