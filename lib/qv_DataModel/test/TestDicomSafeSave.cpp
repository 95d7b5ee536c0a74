// Saving a DICOM dataset never leaves a cut file under the final name and
// never writes through a symbolic link (real files from python3-pydicom).

#include "DataModelTestSupport.h"
#include "QVDataModelException.h"
#include "QVDicomDataset.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// How the save in the child process ended.
enum ChildEnd : int
{
    ChildSaved = 0,
    ChildFileTooLarge = 3,
    ChildOtherError = 4
};

class DicomSafeSave : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { dmtest::loadProgramDictionaries(); }

    void SetUp() override
    {
        const std::filesystem::path source = dmtest::pydicomFile("CT_small.dcm");
        ASSERT_TRUE(std::filesystem::exists(source)) << "python3-pydicom is needed (scripts/setup installs it)";
        m_dataset.loadFile(TQVFilename(source.string()));
    }

    dmtest::TempFolder m_folder;
    QVDicomDataset m_dataset;
};

// The disk fills up half-way (the child may write no more than half the
// file): the save fails with the system's reason, the old file stays and no
// temporary file is left.
TEST_F(DicomSafeSave, ASaveThatFailsMidwayKeepsTheOldFile)
{
    const std::string target = m_folder.file("IM000001");
    const std::string old = dmtest::readFile(dmtest::pydicomFile("MR_small.dcm").string());
    ASSERT_FALSE(old.empty());
    devodirtest::writeFile(target, old);
    const rlim_t limit = dmtest::encoded(m_dataset).size() / 2;

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small {};
        small.rlim_cur = limit;
        small.rlim_max = limit;
        if (::setrlimit(RLIMIT_FSIZE, &small) != 0)
            ::_exit(ChildOtherError);
        try {
            m_dataset.saveFile(TQVFilename(target));
        } catch (const QVDataModelException& e) {
            const std::string message = e.what();
            ::_exit(message.find(target + ": File too large") != std::string::npos ? ChildFileTooLarge
                                                                                    : ChildOtherError);
        } catch (...) {
            ::_exit(ChildOtherError);
        }
        ::_exit(ChildSaved);
    }
    int status = 0;
    ASSERT_EQ(devodirtest::WaitForChild(child, status, "the child saving under a size limit"), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the child ended with status " << status;
    EXPECT_EQ(WEXITSTATUS(status), ChildFileTooLarge);
    EXPECT_EQ(dmtest::readFile(target), old);
    EXPECT_EQ(devodirtest::fileNamesIn(m_folder.path()), std::vector<std::string>{"IM000001"});
}

// A link at the name is replaced by the saved file; the file it pointed to
// keeps its bytes.
TEST_F(DicomSafeSave, ASaveOntoALinkReplacesTheLinkNotItsTarget)
{
    const std::string elsewhere = m_folder.file("elsewhere");
    devodirtest::writeFile(elsewhere, "not to be overwritten");
    const std::string link = m_folder.file("IM000001");
    ASSERT_EQ(::symlink(elsewhere.c_str(), link.c_str()), 0);

    m_dataset.saveFile(TQVFilename(link));

    struct stat st {};
    ASSERT_EQ(::lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(dmtest::readFile(elsewhere), "not to be overwritten");
    QVDicomDataset reloaded;
    reloaded.loadFile(TQVFilename(link));
    EXPECT_TRUE(dmtest::encoded(reloaded) == dmtest::encoded(m_dataset)) << "the saved file differs";
    EXPECT_EQ(devodirtest::fileNamesIn(m_folder.path()), (std::vector<std::string>{"IM000001", "elsewhere"}));
}

} // namespace
