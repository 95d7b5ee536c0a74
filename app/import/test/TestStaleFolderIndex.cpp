// A folder imported once carries its index (content.inv); files put into
// it, changed in place or emptied afterwards are read again on the next
// import instead of being taken from the index, which is written anew: the
// navigator never shows the patient of an older file for an image.

#include "FolderImportTestSupport.h"

#include "ConvertedDicom.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using folderimport::CtSmall;
using folderimport::MrSmall;
using folderimport::DemoPatient;
using folderimport::OtherPatient;

// What happens to the folder after its first import.
enum class Change
{
    AddedFile,
    ChangedInPlace,
    ChangedKeepingTime,
    // Changed in place, then the index given a newer time (a touch, a
    // backup tool): the index's own time says nothing of its files.
    ChangedThenIndexTouched,
    Emptied,
};

struct StaleCase
{
    const char* label;
    Change change;
    // The files each patient ID shows after the next import.
    std::map<std::string, size_t> filesOf;
    // A file named in the message as not imported ("" none).
    const char* named;
};

std::ostream& operator<<(std::ostream& out, const StaleCase& c) { return out << c.label; }

class StaleFolderIndex : public folderimport::FolderImportWindow, public ::testing::WithParamInterface<StaleCase>
{
protected:
    TElTree& downloadsTree() { return *window->ElTree4; }
    // The files the downloads page shows for each patient ID.
    std::map<std::string, size_t> filesOfPatients()
    {
        std::map<std::string, size_t> files;
        for (TElTreeItem* patient = downloadsTree().Items().GetFirstNode(); patient != nullptr;
             patient = patient->GetNextSibling()) {
            const std::string text = patient->Text();
            const size_t open = text.rfind('(');
            const std::string id = open == std::string::npos ? text : text.substr(open + 1, text.size() - open - 2);
            for (TElTreeItem* item = patient; item != nullptr && (item == patient || item->Level() > 0);
                 item = item->GetNext())
                if (item->Level() == 2)
                    files[id] += Attached(item).size();
        }
        return files;
    }
};

TEST_P(StaleFolderIndex, TheNextImportShowsThePatientsOfTheFilesAsTheyAreNow)
{
    const StaleCase& c = GetParam();
    const std::string path = folder("study");
    ASSERT_TRUE(devodirtest::ModifiedCopy(CtSmall, path + "/CT1", DemoPatient));
    ASSERT_TRUE(devodirtest::ModifiedCopy(MrSmall, path + "/MR1", DemoPatient));
    EXPECT_EQ(importAnew(path), "");
    ASSERT_TRUE(fs::exists(path + "/content.inv"));
    ASSERT_EQ(filesOfPatients(), (std::map<std::string, size_t>{{"DEMO-0001", 2}}));

    const std::string other = media.path() + "/other.dcm";
    ASSERT_TRUE(devodirtest::ModifiedCopy(CtSmall, other, OtherPatient));
    switch (c.change) {
    case Change::AddedFile:
        fs::copy_file(other, path + "/NEW1");
        break;
    case Change::ChangedInPlace:
        fs::copy_file(other, path + "/CT1", fs::copy_options::overwrite_existing);
        break;
    case Change::ChangedKeepingTime: {
        // As `cp -p` copies: the file's modification time is older than the index.
        const fs::file_time_type before = fs::last_write_time(path + "/CT1");
        fs::copy_file(other, path + "/CT1", fs::copy_options::overwrite_existing);
        fs::last_write_time(path + "/CT1", before);
        break;
    }
    case Change::ChangedThenIndexTouched:
        fs::copy_file(other, path + "/CT1", fs::copy_options::overwrite_existing);
        fs::last_write_time(path + "/content.inv", fs::file_time_type::clock::now() + std::chrono::seconds(2));
        break;
    case Change::Emptied:
        fs::resize_file(path + "/CT1", 0);
        break;
    }

    const std::string message = importAnew(path);

    EXPECT_EQ(filesOfPatients(), c.filesOf);
    if (*c.named != '\0')
        EXPECT_NE(message.find(std::string("\n") + c.named + " ("), std::string::npos) << message;
    else
        EXPECT_EQ(message, "");
    // The index was written anew: a third import reads it alone and shows
    // the same (a file left out stays out, as after the first scan).
    const std::string index = devodirtest::readFile(path + "/content.inv");
    EXPECT_EQ(index.find("OTHER-0002") != std::string::npos, c.filesOf.count("OTHER-0002") != 0) << index;
    form->DebugMemo.clear();
    EXPECT_EQ(importAnew(path), "");
    EXPECT_EQ(form->DebugMemo.back(), "Verzeichnis mit content.inv");
    EXPECT_EQ(filesOfPatients(), c.filesOf);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, StaleFolderIndex,
    ::testing::Values(StaleCase{"AddedFile", Change::AddedFile, {{"DEMO-0001", 2}, {"OTHER-0002", 1}}, ""},
                      StaleCase{"ChangedInPlace", Change::ChangedInPlace, {{"DEMO-0001", 1}, {"OTHER-0002", 1}}, ""},
                      StaleCase{"ChangedKeepingTime",
                                Change::ChangedKeepingTime,
                                {{"DEMO-0001", 1}, {"OTHER-0002", 1}},
                                ""},
                      StaleCase{"ChangedThenIndexTouched",
                                Change::ChangedThenIndexTouched,
                                {{"DEMO-0001", 1}, {"OTHER-0002", 1}},
                                ""},
                      StaleCase{"Emptied", Change::Emptied, {{"DEMO-0001", 1}}, "CT1"}),
    [](const ::testing::TestParamInfo<StaleCase>& info) { return std::string(info.param.label); });

// A folder without an image gets no index: every open reads it and names
// the file it left out. An index of no rows an earlier version wrote (a
// single "0") describes nothing: the open reads the folder, names the file
// and removes that index.
class FolderWithoutImage : public folderimport::FolderImportWindow
{
};

TEST_F(FolderWithoutImage, EveryOpenNamesTheFileItLeftOut)
{
    const std::string path = folder("notes");
    devodirtest::writeFile(path + "/README.TXT", "kein Bild");
    for (const char* open : {"first", "second"}) {
        SCOPED_TRACE(open);
        const std::string message = importAnew(path);
        EXPECT_NE(message.find("README.TXT"), std::string::npos) << message;
        EXPECT_FALSE(fs::exists(path + "/content.inv"));
    }
    devodirtest::writeFile(path + "/content.inv", "0");
    form->DebugMemo.clear();
    const std::string message = importAnew(path);
    EXPECT_NE(message.find("README.TXT"), std::string::npos) << message;
    EXPECT_FALSE(fs::exists(path + "/content.inv"));
}

} // namespace
