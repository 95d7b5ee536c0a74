// The tests' data folder is found the same whether CTest names it or the
// test program is started by hand from any working folder: a program run as
// one process from its build folder read no texts and no reference pictures
// and failed cases that pass under CTest.

#include "DevodirTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

class WorkingFolderGuard
{
public:
    WorkingFolderGuard() : m_folder(std::filesystem::current_path()) {}
    ~WorkingFolderGuard()
    {
        std::error_code ignored;
        std::filesystem::current_path(m_folder, ignored);
    }
    WorkingFolderGuard(const WorkingFolderGuard&) = delete;
    WorkingFolderGuard& operator=(const WorkingFolderGuard&) = delete;

private:
    std::filesystem::path m_folder;
};

TEST(TestDataFolder, IsFoundWithoutTheVariableFromAnyWorkingFolder)
{
    const std::filesystem::path named = devodirtest::dataFolder();
    ASSERT_TRUE(std::filesystem::exists(named / "program" / "qvlanguage.dat")) << named;

    devodirtest::TempFolder elsewhere("devodir-datafolder");
    devodirtest::ScopedEnv unnamed("DEVODIR_TEST_DATA", std::nullopt);
    WorkingFolderGuard back;
    for (const std::filesystem::path& folder : {std::filesystem::path(elsewhere.path()), std::filesystem::path("/")}) {
        std::filesystem::current_path(folder);
        const std::filesystem::path found = devodirtest::dataFolder();
        EXPECT_TRUE(std::filesystem::exists(found / "program" / "qvlanguage.dat")) << folder << " -> " << found;
        EXPECT_TRUE(std::filesystem::equivalent(found, named)) << folder << " -> " << found;
    }
}

}  // namespace
