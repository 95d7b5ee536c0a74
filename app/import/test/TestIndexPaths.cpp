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
    // A cache that lets the windows answer lists its folders on a worker,
    // and answers alike.
    FolderNameCache answering([] {});
    EXPECT_EQ(ResolveIndexPath(folder.path(), GetParam().relative, &answering), expected);
}

// Below a folder the medium does not hold nothing more is listed: a hostile
// index naming thousands of parts below missing folders (found by the
// DICOMDIR fuzzer: minutes for one file) tried to list each of them.
TEST_P(IndexPaths, NothingIsListedBelowAMissingFolder)
{
    FolderNameCache names;
    std::string deep = "missing";
    for (int32_t part = 0; part < 200; ++part)
        deep += "\\p" + std::to_string(part);
    const std::string resolved = ResolveIndexPath(folder.path(), deep, &names);
    EXPECT_EQ(resolved.substr(0, folder.path().size() + 11), folder.path() + "/missing/p0");
    EXPECT_EQ(names.FoldersListed(), 1u) << "only the medium's own folder";
    // A path through folders the medium holds lists each of them once.
    ResolveIndexPath(folder.path(), GetParam().relative, &names);
    EXPECT_LE(names.FoldersListed(), 3u);
}

INSTANTIATE_TEST_SUITE_P(
    Names, IndexPaths,
    ::testing::Values(PathCase{"ExactName", "a.dcm", "a.dcm"}, PathCase{"OtherCase", "images\\IM1", "IMAGES/Im1"},
                      PathCase{"ForwardSlashes", "IMAGES/sub/im2", "IMAGES/Sub/IM2"},
                      PathCase{"MissingKeepsItsName", "IMAGES\\missing", "IMAGES/missing"},
                      PathCase{"DotsAndEmptyPartsDropped", "..\\.\\IMAGES\\\\..\\Im1", "IMAGES/Im1"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
