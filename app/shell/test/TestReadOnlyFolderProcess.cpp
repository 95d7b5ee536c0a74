// A folder nothing may be written into (a read-only share, a write-protected
// stick, or a folder whose write bits were taken away, which holds for the
// administrator too), opened with "PATH:" by the real program without the
// database: the study opens with its thumbnails, which go below the
// temporary folder, and the log says that the folder's index was not
// written.

#include "TestProgramRun.h"

#include "CtSliceWriter.h"
#include "DiskConditions.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

using namespace programtest;

namespace {

constexpr int FolderImages = 40;

enum class ReadOnly { Mounted, ByItsMode };

class ReadOnlyFolderProcess : public ::testing::TestWithParam<ReadOnly>
{
};

TEST_P(ReadOnlyFolderProcess, TheStudyOpensWithItsThumbnailsBelowTempAndTheLogSaysTheIndexWasNotWritten)
{
    TempFolder copy("readonly-study");
    const std::string study = copy.path() + "/study";
    std::filesystem::create_directories(study);
    const std::string uid = "2.25.172008";
    for (int k = 1; k <= FolderImages; ++k) {
        ctstudy::CtSlice slice = ctstudy::TestCtSlice(k, 32, 32, uid + ".1", uid);
        slice.SopUid = uid + ".1." + std::to_string(k);
        std::string error;
        ASSERT_TRUE(ctstudy::WriteCtSliceFile(study + "/IM" + std::to_string(k), slice, error)) << error;
    }
    std::optional<devodirtest::ReadOnlyFolder> mounted;
    if (GetParam() == ReadOnly::Mounted) {
        mounted.emplace(study);
        ASSERT_FALSE(testing::Test::HasFailure());
    } else {
        ASSERT_EQ(::chmod(study.c_str(), 0555), 0);
    }
    struct Restore
    {
        std::string folder;
        ~Restore() { ::chmod(folder.c_str(), 0755); }
    } restore{study};
    const std::string folder = std::filesystem::canonical(study).string();

    ProgramRun run;
    run.useOneFullHdScreen();
    run.start(DEVODIR_PROGRAM, {QString::fromStdString("PATH:" + folder)});
    const std::string notWritten = "content.inv not written into " + folder;
    ASSERT_TRUE(run.waitForLog(notWritten, 120)) << run.log() << run.standardError();
    ASSERT_TRUE(run.waitForLog("Import of " + folder + ": ", 120)) << run.log();

    // Nothing of the program in the folder; a thumbnail of each image below
    // the temporary folder.
    EXPECT_EQ(devodirtest::fileNamesIn(folder).size(), static_cast<size_t>(FolderImages));
    const std::string thumbs = run.temp.path() + "/Devodir/OfflineThumbs";
    std::vector<std::string> pictures;
    ASSERT_TRUE(pumpUntil([&] {
        pictures = devodirtest::fileNamesIn(thumbs);
        return pictures.size() >= FolderImages || run.finished();
    }, 60)) << run.log();
    ASSERT_EQ(pictures.size(), static_cast<size_t>(FolderImages)) << run.log();
    for (int k = 1; k <= FolderImages; ++k) {
        const std::string name = "IM" + std::to_string(k) + "-";
        EXPECT_EQ(std::count_if(pictures.begin(), pictures.end(),
                                [&name](const std::string& picture) {
                                    return picture.rfind(name, 0) == 0 && picture.ends_with(".bmp");
                                }),
                  1)
            << name;
    }
    EXPECT_FALSE(run.finished()) << run.standardError();
    ::kill(run.pid(), SIGTERM);
    EXPECT_EQ(run.waitForExit(), 157);
}

INSTANTIATE_TEST_SUITE_P(Folders, ReadOnlyFolderProcess, ::testing::Values(ReadOnly::Mounted, ReadOnly::ByItsMode),
                         [](const ::testing::TestParamInfo<ReadOnly>& info) {
                             return std::string(info.param == ReadOnly::Mounted ? "Mounted" : "ByItsMode");
                         });

} // namespace
