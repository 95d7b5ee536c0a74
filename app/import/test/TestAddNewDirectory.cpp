// Downloaded study folders: each one is imported into the downloads page;
// beyond MaxDownloads the oldest download goes with its files and its items,
// once no image is being opened; folders outside the web folder are never
// deleted.

#include "FolderImportTestSupport.h"

#include "ControllerGlobals.h"
#include "IntegrationCalls.h"
#include "SettingsGlobals.h"
#include "StartupGlobals.h"
#include "TNavigationForm.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using folderimport::CtSmall;
using folderimport::MrSmall;

class AddNewDirectoryTest : public folderimport::FolderImportForms
{
protected:
    AddNewDirectoryTest()
    {
        window = std::make_unique<TNavigationForm>(nullptr);
        NavigationForm = window.get();
        NEWDATAFORM = form.get();
        BaseDir = web;
        fs::create_directories(std::string(web));
    }
    ~AddNewDirectoryTest() override
    {
        AddNewDirectoryPause = nullptr;
        ItemOpening = false;
        NEWDATAFORM = nullptr;
        NavigationForm = nullptr;
        window.reset();
    }
    void SetUp() override
    {
        ASSERT_NE(importtest::imagingModule(), nullptr) << "libZirivavV.so not beside the program";
        ASSERT_TRUE(devodirtest::SetupPydicomFile(CtSmall));
    }

    // A downloaded folder as the download thread leaves it: the study's
    // file (the import adds the thumbnails and the index).
    std::string download(const std::string& parent, const std::string& name, const fs::path& file)
    {
        const std::string folder = parent + "/" + name;
        fs::create_directories(folder);
        fs::copy_file(file, folder + "/" + file.filename().string());
        return folder;
    }
    std::vector<std::string> patients()
    {
        std::vector<std::string> names;
        for (TElTreeItem* item = window->ElTree4->Items().GetFirstNode(); item != nullptr; item = item->GetNextSibling())
            names.push_back(item->Text());
        std::sort(names.begin(), names.end());
        return names;
    }

    std::unique_ptr<TNavigationForm> window;
    TQVString web = TQVString(media.path() + "/web");
    folderimport::Keep<int32_t> k1{MaxDownloads, 2};
    folderimport::Keep<TQVString> k2{BaseDir, TQVString()};
};

TEST_F(AddNewDirectoryTest, TheOldestDownloadGoesWithItsItemsBeyondTheLimit)
{
    devodirtest::LogCapture log;
    const std::string a = download(web, "a", CtSmall);
    const std::string b = download(web, "b", MrSmall);
    const std::string c = download(web, "c", MrSmall);
    AddNewDirectory(a);
    AddNewDirectory(b);
    EXPECT_EQ(patients().size(), 2u);
    AddNewDirectory(c);
    EXPECT_FALSE(fs::exists(a));
    EXPECT_TRUE(fs::exists(b + "/MR_small.dcm"));
    EXPECT_EQ(form->WebPortalDirList, (std::vector<TQVString>{b, c}));
    ASSERT_EQ(patients().size(), 1u);
    EXPECT_NE(patients()[0].find("MR1"), std::string::npos) << patients()[0];
    EXPECT_EQ(form->FileListBox1.Directory, web);
    EXPECT_EQ(log.count("AddNewDirectory: " + c), 1u);
}

TEST_F(AddNewDirectoryTest, NoLimitDeletesNothingAndAMissingWebFolderPointsTheListAtTheRoot)
{
    MaxDownloads = 0;
    std::vector<std::string> folders;
    for (const char* name : {"a", "b", "c"})
        folders.push_back(download(web, name, MrSmall));
    for (const std::string& folder : folders)
        AddNewDirectory(folder);
    for (const std::string& folder : folders)
        EXPECT_TRUE(fs::exists(folder + "/MR_small.dcm")) << folder;
    EXPECT_EQ(form->WebPortalDirList.size(), 3u);
    BaseDir = web + "/gone";
    AddNewDirectory(folders[0]);
    EXPECT_EQ(form->FileListBox1.Directory, "/");
}

// The download thread's last word on a study, "path" with its folder, reaches
// the controller as a command text and imports the folder into the
// downloads page.
TEST_F(AddNewDirectoryTest, APathCommandImportsTheDownloadedFolder)
{
    const std::string folder = download(web, "k3", CtSmall);
    fs::copy_file(MrSmall, folder + "/MR_small.dcm");
    const std::string text = "zuvor://path:" + folder;
    COPYDATASTRUCT record;
    record.dwData = 0;
    record.cbData = static_cast<uint32_t>(text.size());
    record.lpData = const_cast<char*>(text.data());
    form->WndProc(WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&record));
    const std::vector<std::string> names = patients();
    ASSERT_EQ(names.size(), 2u);
    EXPECT_NE(names[0].find("CT1"), std::string::npos) << names[0];
    EXPECT_NE(names[1].find("MR1"), std::string::npos) << names[1];
    EXPECT_EQ(form->WebPortalDirList, std::vector<TQVString>{folder});
    EXPECT_TRUE(fs::exists(folder + "/content.inv"));
}

// A path command may name any folder (a second start, the user's own): it is
// imported, but only the downloads' own folders are ever deleted.
TEST_F(AddNewDirectoryTest, AFolderOutsideTheWebFolderIsNeverDeleted)
{
    const std::string own = download(media.path(), "own", CtSmall);
    AddNewDirectory(own);
    EXPECT_EQ(patients().size(), 1u);
    for (const char* name : {"a", "b", "c"})
        AddNewDirectory(download(web, name, MrSmall));
    EXPECT_TRUE(fs::exists(own + "/CT_small.dcm"));
    EXPECT_TRUE(fs::exists(own + "/content.inv"));
    EXPECT_FALSE(fs::exists(web + "/a"));
    EXPECT_EQ(form->WebPortalDirList.size(), 2u);
    // A web folder reached through "..": still outside once resolved.
    const std::string around = web + "/../own";
    AddNewDirectory(around);
    EXPECT_EQ(form->WebPortalDirList.size(), 2u);
}

TEST_F(AddNewDirectoryTest, TheDeletionWaitsWhileAnImageIsBeingOpened)
{
    const std::string a = download(web, "a", CtSmall);
    const std::string b = download(web, "b", MrSmall);
    AddNewDirectory(a);
    AddNewDirectory(b);
    // A stop during the import ends the program; here it is counted, since
    // ending the test program's application would end every later modal
    // loop of this process at once.
    int terminations = 0;
    form->TerminateApplicationCall = [&terminations] { ++terminations; };
    struct Case
    {
        const char* name;
        bool endsByStop;
    };
    for (const Case& c : {Case{"cleared", false}, Case{"stopped", true}}) {
        SCOPED_TRACE(c.name);
        const std::string next = download(web, std::string("n") + c.name, MrSmall);
        const std::string oldest = form->WebPortalDirList.front();
        int pauses = 0;
        ItemOpening = true;
        AddNewDirectoryPause = [&] {
            EXPECT_TRUE(fs::exists(oldest));
            if (++pauses == 3) {
                if (c.endsByStop)
                    StopFlag = true;
                else
                    ItemOpening = false;
            }
        };
        AddNewDirectory(next);
        EXPECT_EQ(pauses, 3);
        EXPECT_FALSE(fs::exists(oldest));
        EXPECT_EQ(terminations, c.endsByStop ? 1 : 0);
        ItemOpening = false;
        StopFlag = false;
    }
}

// A study index with nothing left to download opens the study of the folder
// that held its files: the first series item of the downloads page whose
// first file lies in that folder, a whole path part (folder "12" holds no
// file of "123").
TEST_F(AddNewDirectoryTest, TheDownloadedStudyOfAFolderIsOpened)
{
    const std::string ct = download(web, "123", CtSmall);
    const std::string mr = download(web, "1234", MrSmall);
    AddNewDirectory(mr);
    AddNewDirectory(ct);
    ASSERT_EQ(patients().size(), 2u);
    DownloadFoldersLoaded = true;
    form->OpenDownloadedStudy(web + "/12");
    EXPECT_EQ(form->CurrentStudyItem, nullptr);
    form->OpenDownloadedStudy(ct);
    ASSERT_NE(form->CurrentStudyItem, nullptr);
    const auto* study = static_cast<TItemData*>(form->CurrentStudyItem->Data);
    ASSERT_NE(study, nullptr);
    EXPECT_EQ(rowvalues::Text(study->GetDataset(), 0x0008, 0x0060), "CT");
}

} // namespace
