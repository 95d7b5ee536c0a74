// The downloads page's commands over download folders the tests write:
// deleting every folder or the oldest one (with their entries in the
// downloads tree), the reload, the downloads list, and the clean-up of the
// downloads tree.

#include "NavigationWindowSupport.h"

#include "IQVDataset.h"
#include "NavigatorCalls.h"
#include "QVIODServer.h"
#include "QVLanguage.h"
#include "RisUser.h"
#include "StartupGlobals.h"
#include "TElPageControl.h"
#include "TListView.h"
#include "TOpticalDriveData.h"
#include "TPanel.h"
#include "TPopupMenu.h"

#include <QCoreApplication>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

using navtest::Keep;
using navtest::NavigationWindowTest;

namespace {

namespace fs = std::filesystem;

class DownloadsPageTest : public NavigationWindowTest
{
protected:
    DownloadsPageTest()
    {
        record = TNavigationForm::PageRecord(window->_Page3);
        form->ProcessMessagesCall = [this] {
            std::string state;
            for (const TQVString& f : made)
                state += fs::exists(std::string(f)) ? "1" : "0";
            if (states.empty() || states.back() != state)
                states.push_back(state);
        };
        window->ElPageControl1->SetActivePage(window->_Page1);
    }

    // A downloaded study folder: two files, a thumbnail folder and an index.
    TQVString MakeFolder(const std::string& name)
    {
        const fs::path folder = fs::path(web.path()) / name;
        fs::create_directories(folder / "Thumb");
        for (const char* file : {"1.dcm", "2.dcm", "Thumb/1.bmp", "content.inv"})
            std::ofstream(folder / file) << "x";
        made.push_back(folder.string());
        form->WebPortalDirList.push_back(folder.string());
        return folder.string();
    }

    std::unique_ptr<TMenuItem> Entry()
    {
        auto entry = std::make_unique<TMenuItem>("x");
        entry->Tag = reinterpret_cast<intptr_t>(record);
        return entry;
    }

    // A patient, study and series item of the downloads tree whose series
    // lists the files.
    TElTreeItem* AddSeries(const std::vector<std::string>& files)
    {
        TElTreeItem* patient = Add(nullptr, 'P', record->Tree);
        TElTreeItem* study = Add(patient, 'S', record->Tree);
        TElTreeItem* series = Add(study, 's', record->Tree);
        for (const std::string& file : files) {
            auto* entry = new TListItem();
            entry->SetSubItem(4, file);
            entry->Data = navtest::Row({}).release();
            Data(series)->ImageItems.push_back(entry);
        }
        return series;
    }

    devodirtest::TempFolder web{"devodir-web"};
    TOpticalDriveData* record = nullptr;
    std::vector<TQVString> made;
    std::vector<std::string> states;
    Keep<TQVString> server{CurrentDataServerName, TQVString("DATA2")};
    Keep<TQVString> user{CurrentUserName, TQVString("Dr. Weber")};
    Keep<bool> loaded{DownloadFoldersLoaded, true};
};

TEST_F(DownloadsPageTest, DeleteAllRemovesEveryFolderOldestFirst)
{
    MakeFolder("a");
    MakeFolder("b");
    MakeFolder("c");
    AddSeries({made[0] + "/1.dcm"});
    window->DeleteAllDownloadsClick(Entry().get());

    for (const TQVString& folder : made)
        EXPECT_FALSE(fs::exists(std::string(folder))) << folder;
    EXPECT_TRUE(form->WebPortalDirList.empty());
    EXPECT_EQ(record->Tree->Items().Count(), 0);
    EXPECT_EQ(window->ElPageControl1->ActivePage(), window->_Page3);
    // Each folder went before the next one was touched.
    EXPECT_EQ(states, (std::vector<std::string>{"111", "011", "001"}));
}

TEST_F(DownloadsPageTest, DeleteOldestTakesTheFirstFolderAndItsEntries)
{
    const TQVString oldest = MakeFolder("a");
    const TQVString newer = MakeFolder("b");
    AddSeries({oldest + "/1.dcm", oldest + "/2.dcm"});
    TElTreeItem* kept = AddSeries({newer + "/1.dcm"});
    window->DeleteOldestDownloadClick(Entry().get());

    EXPECT_FALSE(fs::exists(std::string(oldest)));
    EXPECT_TRUE(fs::exists(std::string(newer + "/1.dcm")));
    EXPECT_EQ(form->WebPortalDirList, std::vector<TQVString>{newer});
    // The emptied series, its study and its patient left the tree.
    EXPECT_EQ(record->Tree->Items().Count(), 3);
    EXPECT_EQ(record->Tree->Items().Item(2), kept);

    // With no folder left in the list: the page is activated, nothing else.
    form->WebPortalDirList.clear();
    window->ElPageControl1->SetActivePage(window->_Page1);
    window->DeleteOldestDownloadClick(Entry().get());
    EXPECT_EQ(window->ElPageControl1->ActivePage(), window->_Page3);
    EXPECT_TRUE(fs::exists(std::string(newer + "/1.dcm")));
    EXPECT_EQ(record->Tree->Items().Count(), 3);

    // Any other sender does nothing.
    window->DeleteOldestDownloadClick(nullptr);
    window->DeleteAllDownloadsClick(window->ElTree1);
    EXPECT_EQ(record->Tree->Items().Count(), 3);
}

TEST_F(DownloadsPageTest, AFolderWithAFileThatStaysIsKept)
{
    const TQVString folder = MakeFolder("a");
    fs::create_directories(std::string(folder + "/sub"));
    form->DeleteDownloadFolder(folder, false);
    EXPECT_TRUE(fs::exists(std::string(folder + "/sub")));
    EXPECT_FALSE(fs::exists(std::string(folder + "/1.dcm")));
    EXPECT_FALSE(fs::exists(std::string(folder + "/Thumb")));
    EXPECT_FALSE(fs::exists(std::string(folder + "/content.inv")));
    // A missing folder is no error.
    form->DeleteDownloadFolder(folder + "/gone", true);
}

TEST_F(DownloadsPageTest, ReloadMarksTheFoldersLoadedAfterwardsAlsoWhenItFails)
{
    MakeFolder("a");
    AddSeries({"x"});
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails);
        std::vector<std::string> during;
        window->ReloadDownloadFoldersCall = [&] {
            during.push_back(window->Caption() + (DownloadFoldersLoaded ? " loaded" : " loading"));
            if (fails)
                throw std::runtime_error("folder gone");
        };
        window->ReloadFromMenuSource(Entry().get());
        EXPECT_EQ(during, std::vector<std::string>{GetUiText(988) + " loading"});
        EXPECT_TRUE(DownloadFoldersLoaded);
        EXPECT_EQ(window->Caption(), GetUiText(2));
        EXPECT_TRUE(form->WebPortalDirList.empty());
        EXPECT_EQ(record->Tree->Items().Count(), 0);
        EXPECT_EQ(window->ElPageControl1->ActivePage(), window->_Page3);
    }
}

TEST_F(DownloadsPageTest, TheDownloadsListMakesDefaultTheDataServer)
{
    window->ElTree3DblClick(window->ElTree3);
    EXPECT_EQ(CurrentDataServerName, "Default");
    EXPECT_EQ(window->Caption(), "Default - Dr. Weber");
}

TEST_F(DownloadsPageTest, ProgressGoesToTheFirstRowOfTheDownloadsList)
{
    // No row: nothing is stored anywhere.
    StoreDownloadProgress("50");
    TElTreeItem* row = Add(nullptr, 'P', window->ElTree3);
    StoreDownloadProgress("75");
    EXPECT_EQ(Data(row)->GetDataset()->getElementValue(QVTagAddress(0x9917, 0x1050, 0)), "75");
    window->ElTree3DblClick(window->ElTree3);
    window->ElTree3ItemChange(window->ElTree3, row);
    EXPECT_EQ(window->Panel1->height(), window->ElTree3->ItemRect(row).height() + 14);
}

TEST_F(DownloadsPageTest, TreeCleanUp)
{
    TElTree* tree = record->Tree;
    // Patient 1: a study without series. Patient 2: nothing below it.
    // Patient 3: a study with a series.
    TElTreeItem* p1 = Add(nullptr, 'P', tree);
    Add(p1, 'S', tree);
    Add(nullptr, 'P', tree);
    TElTreeItem* series = AddSeries({"/w/a/1.dcm", "/w/a/1.dcm", "/w/a/2.dcm"});
    form->RemoveChildlessItems(tree);
    EXPECT_EQ(tree->Items().Count(), 3);
    EXPECT_EQ(tree->Items().Item(2), series);

    // Exact names; the first matching entry only; an emptied series goes.
    form->RemoveFileFromDownloadTree(tree, "/w/a/1.DCM");
    EXPECT_EQ(Data(series)->ImageItems.size(), 3u);
    form->RemoveFileFromDownloadTree(tree, "/w/a/1.dcm");
    EXPECT_EQ(Data(series)->ImageItems.size(), 2u);
    form->RemoveFileFromDownloadTree(tree, "/w/a/1.dcm");
    form->RemoveFileFromDownloadTree(tree, "/w/a/2.dcm");
    EXPECT_EQ(tree->Items().Count(), 2);
    form->RemoveChildlessItems(tree);
    EXPECT_EQ(tree->Items().Count(), 0);

    form->RemoveChildlessItems(nullptr);
    form->RemoveFileFromDownloadTree(nullptr, "x");
}

} // namespace

namespace {

// The downloads list is a strip of its rows at the bottom of the page: no
// header takes their place, and the strip ends where the page's tabs begin,
// at the tests' window size with the side bar's width.
TEST_F(DownloadsPageTest, TheDownloadsListShowsEveryRowAboveTheTabs)
{
    TElTree* list = window->ElTree3;
    EXPECT_FALSE(list->ShowColumns());
    std::vector<TElTreeItem*> rows;
    for (int i = 0; i < 2; ++i)
        rows.push_back(list->Items().AddChild(nullptr, "Download " + std::to_string(i + 1)));
    window->ElPageControl1->SetActivePage(window->_Page3);
    window->Show();
    QCoreApplication::processEvents();
    window->ElTree3ItemChange(list, rows[0]);
    QCoreApplication::processEvents();

    TElPageControl* pages = window->ElPageControl1;
    const int tabsTop = pages->mapTo(window.get(), QPoint(0, pages->height() - pages->TabAreaHeight())).y();
    const QRect strip(window->Panel1->mapTo(window.get(), QPoint(0, 0)), window->Panel1->size());
    EXPECT_EQ(strip.bottom() + 1, tabsTop);
    for (TElTreeItem* row : rows) {
        const QRect rect = list->ItemRect(row);
        ASSERT_FALSE(rect.isEmpty());
        const QRect shown(list->viewport()->mapTo(window.get(), rect.topLeft()), rect.size());
        EXPECT_GE(shown.top(), strip.top()) << row->Text();
        EXPECT_LE(shown.bottom(), strip.bottom()) << row->Text();
        EXPECT_LE(shown.bottom(), tabsTop - 1);
    }

    // The list loses its rows (its deletion handler still counts them): at
    // its next change the strip shrinks and the downloads tree above it
    // grows, each with a skin background of its new size.
    list->Items().Clear();
    window->ElTree3ItemChange(list, nullptr);
    EXPECT_EQ(window->Panel1->height(), 14);
    EXPECT_EQ(window->Panel1->geometry().bottom(), window->LeftClient2->height() - 1);
    TElTree* downloads = window->ElTree4;
    EXPECT_EQ(downloads->height(), window->LeftClient2->height() - 14);
    EXPECT_EQ(downloads->BackgroundPicture.size(), downloads->size());
    EXPECT_EQ(list->BackgroundPicture.size(), list->size());
    window->Hide();
}

} // namespace
