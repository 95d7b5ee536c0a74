// A folder's index (content.inv) with the real program: a folder opened once
// with "PATH:", then one of its images replaced by another patient's, then
// the index given a newer time than that change (a touch, a backup tool, a
// plain `cp -r` of the folder). The next open must not list the replaced
// image under the first patient: the row is read again, the log says the
// index no longer matches, and the index written anew names the other
// patient for that file. An index of an earlier version, which keeps
// nothing of its files, is caught when the replaced image is loaded. A folder
// left as it was opens from its index, of either kind, down to one row.

#include "TestProgramRun.h"

#include "ContentInv.h"
#include "CtSliceWriter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

using namespace programtest;

namespace {

namespace fs = std::filesystem;

constexpr int Images = 4;
// The image replaced, as instance number and file name.
constexpr int Replaced = 2;
constexpr const char* ReplacedName = "IM2";
constexpr const char* FirstPatientId = "TEST00000";
constexpr const char* OtherPatientId = "OTHER-0002";
// The import's last step once the index is written.
constexpr const char* IndexWrittenLine = "Start-up phase import pictures and index made";
constexpr const char* SeriesOpenedLine = "Start-up phase import opening the series";

void WriteImage(const std::string& path, int k, const char* name, const char* id, const std::string& study)
{
    ctstudy::CtSlice slice = ctstudy::TestCtSlice(k, 32, 32, study + ".1", study);
    slice.PatientName = name;
    slice.PatientId = id;
    slice.SopUid = study + ".1." + std::to_string(k);
    std::string error;
    ASSERT_TRUE(ctstudy::WriteCtSliceFile(path, slice, error)) << error;
}

// Opens the folder with the program, waits for `line` and ends the program;
// answers its log.
std::string OpenOnce(const std::string& folder, const char* line)
{
    ProgramRun run;
    run.useOneFullHdScreen();
    run.start(DEVODIR_PROGRAM, {QString::fromStdString("PATH:" + folder)});
    EXPECT_TRUE(run.waitForLog(line, 120)) << "waited for \"" << line << "\"\n" << run.log() << run.standardError();
    ::kill(run.pid(), SIGTERM);
    EXPECT_EQ(run.waitForExit(), 157);
    return run.log();
}

// The patient ID of the index's row of `name`; empty without one.
std::string IndexedPatientOf(const std::string& folder, const std::string& name)
{
    const std::string text = readFile(folder + "/content.inv");
    const std::vector<TQVString> lines = ContentInvLines(text);
    if (lines.empty())
        return {};
    ContentInvReader reader(folder, nullptr);
    std::deque<ContentInvRow> rows;
    for (TQVString line : lines)
        reader.Take(std::move(line), rows);
    for (const ContentInvRow& row : rows)
        if (fs::path(std::string(row.columns[ScanColumn::File])).filename() == name)
            return row.columns[ScanColumn::PatientId];
    return {};
}

// The index as an earlier version wrote it: the counted rows alone.
void DropLinesAfterRows(const std::string& index)
{
    const std::string text = readFile(index);
    const size_t after = text.find(std::string("\r\n") + ContentInvStudyHeader);
    ASSERT_NE(after, std::string::npos) << text;
    fs::remove(index);
    writeFile(index, text.substr(0, after));
}

enum class Newer
{
    IndexTouched,
    FolderCopiedByCpR,
    OldIndexTouched,
};

struct IndexCase
{
    const char* label;
    Newer newer;
};

std::ostream& operator<<(std::ostream& out, const IndexCase& c) { return out << c.label; }

class FolderIndexProcess : public ::testing::TestWithParam<IndexCase>
{
};

TEST_P(FolderIndexProcess, AReplacedImageIsNeverListedUnderThePatientOfItsOldRow)
{
    const IndexCase& c = GetParam();
    TempFolder root("index-trust");
    const std::string study = root.path() + "/study";
    fs::create_directories(study);
    for (int k = 1; k <= Images; ++k)
        WriteImage(study + "/IM" + std::to_string(k), k, "LAST^TEST", FirstPatientId, "2.25.162001");
    OpenOnce(study, IndexWrittenLine);
    ASSERT_EQ(IndexedPatientOf(study, ReplacedName), FirstPatientId);
    if (c.newer == Newer::OldIndexTouched)
        DropLinesAfterRows(study + "/content.inv");

    // Another patient's image in place of the second, then an index newer
    // than that change.
    WriteImage(study + "/" + ReplacedName, Replaced, "ANDERER^PATIENT", OtherPatientId, "2.25.162002");
    std::string folder = study;
    if (c.newer == Newer::FolderCopiedByCpR) {
        folder = root.path() + "/copy";
        ASSERT_EQ(std::system(("cp -r '" + study + "' '" + folder + "'").c_str()), 0);
        // However cp took the entries, the copy's index is the newest file.
        fs::last_write_time(folder + "/content.inv", fs::file_time_type::clock::now() + std::chrono::seconds(2));
    } else {
        fs::last_write_time(folder + "/content.inv", fs::file_time_type::clock::now() + std::chrono::seconds(2));
    }

    if (c.newer == Newer::OldIndexTouched) {
        // The index keeps nothing of its files, and its time is newer than
        // each: its rows are taken, and the replaced image is caught as the
        // series loads it.
        const std::string caught = std::string("/") + ReplacedName + " no longer matches the row it was listed by";
        const std::string log = OpenOnce(folder, caught.c_str());
        EXPECT_NE(log.find(SeriesOpenedLine), std::string::npos) << log;
        EXPECT_FALSE(fs::exists(folder + "/content.inv")) << "the index that listed it is read again";
        OpenOnce(folder, IndexWrittenLine);
    } else {
        const std::string log = OpenOnce(folder, IndexWrittenLine);
        EXPECT_NE(log.find("content.inv of " + folder + " no longer matches the folder"), std::string::npos) << log;
    }
    // The index written anew lists the replaced file with its own patient,
    // and the others as they were.
    EXPECT_EQ(IndexedPatientOf(folder, ReplacedName), OtherPatientId);
    EXPECT_EQ(IndexedPatientOf(folder, "IM1"), FirstPatientId);
    EXPECT_EQ(IndexedPatientOf(folder, "IM4"), FirstPatientId);
}

// A folder of one image whose index matches it, as the program wrote it or as
// an earlier version did (its counted row alone): the next start takes the
// row and shows the image, and the index stays.
struct UnchangedCase
{
    const char* label;
    bool earlierVersion;
};

std::ostream& operator<<(std::ostream& out, const UnchangedCase& c) { return out << c.label; }

class UnchangedFolderIndex : public ::testing::TestWithParam<UnchangedCase>
{
};

TEST_P(UnchangedFolderIndex, TheNextStartShowsTheImageOfItsOneRow)
{
    TempFolder root("index-one-row");
    const std::string study = root.path() + "/study";
    fs::create_directories(study);
    WriteImage(study + "/IM1", 1, "LAST^TEST", FirstPatientId, "2.25.162003");
    OpenOnce(study, IndexWrittenLine);
    ASSERT_EQ(IndexedPatientOf(study, "IM1"), FirstPatientId);
    if (GetParam().earlierVersion)
        DropLinesAfterRows(study + "/content.inv");
    const std::string index = readFile(study + "/content.inv");

    const std::string log = OpenOnce(study, FirstImageLine);
    EXPECT_NE(log.find(SeriesOpenedLine), std::string::npos) << log;
    EXPECT_EQ(log.find("no longer matches"), std::string::npos) << log;
    EXPECT_EQ(readFile(study + "/content.inv"), index) << "the index was neither removed nor written anew";
}

INSTANTIATE_TEST_SUITE_P(OneRow, UnchangedFolderIndex,
                         ::testing::Values(UnchangedCase{"AsWritten", false}, UnchangedCase{"EarlierVersion", true}),
                         [](const ::testing::TestParamInfo<UnchangedCase>& info) {
                             return std::string(info.param.label);
                         });

INSTANTIATE_TEST_SUITE_P(NewerIndexes, FolderIndexProcess,
                         ::testing::Values(IndexCase{"IndexTouched", Newer::IndexTouched},
                                           IndexCase{"FolderCopiedByCpR", Newer::FolderCopiedByCpR},
                                           IndexCase{"OldIndexTouched", Newer::OldIndexTouched}),
                         [](const ::testing::TestParamInfo<IndexCase>& info) { return std::string(info.param.label); });

} // namespace
