// Names from media indexes, written on Windows, become paths of this
// machine: "\" splits, case does not matter, nothing leads out of the folder,
// and the cached lookup answers as the direct one.

#include "ScanListRows.h"

#include "DevodirTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

struct PathCase
{
    const char* name;
    const char* relative;
    const char* resolved; // below the folder
};

void PrintTo(const PathCase& c, std::ostream* out)
{
    *out << c.name;
}

class IndexPaths : public ::testing::TestWithParam<PathCase>
{
protected:
    IndexPaths()
    {
        std::filesystem::create_directories(folder.path() + "/IMAGES/Sub");
        for (const char* file : {"/IMAGES/Im1", "/IMAGES/Sub/IM2", "/a.dcm"})
            devodirtest::writeFile(folder.path() + file, "x");
    }
    devodirtest::TempFolder folder{"devodir-indexpaths"};
};

TEST_P(IndexPaths, ResolveWithAndWithoutTheCache)
{
    const std::string expected = folder.path() + "/" + GetParam().resolved;
    EXPECT_EQ(ResolveIndexPath(folder.path(), GetParam().relative), expected);
    FolderNameCache names;
    EXPECT_EQ(ResolveIndexPath(folder.path(), GetParam().relative, &names), expected);
    // Asked again, the cache answers alike.
    EXPECT_EQ(ResolveIndexPath(folder.path(), GetParam().relative, &names), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Names, IndexPaths,
    ::testing::Values(PathCase{"ExactName", "a.dcm", "a.dcm"}, PathCase{"OtherCase", "images\\IM1", "IMAGES/Im1"},
                      PathCase{"ForwardSlashes", "IMAGES/sub/im2", "IMAGES/Sub/IM2"},
                      PathCase{"MissingKeepsItsName", "IMAGES\\missing", "IMAGES/missing"},
                      PathCase{"DotsAndEmptyPartsDropped", "..\\.\\IMAGES\\\\..\\Im1", "IMAGES/Im1"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
