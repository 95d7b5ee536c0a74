// Going offline in the connection supervisor brings the navigation window up
// on its downloads page.

#include "NavigationWindowSupport.h"

#include "LayerHooks.h"
#include "QVIODServer.h"
#include "SettingsGlobals.h"
#include "TElPageControl.h"
#include "TIODConStatus.h"
#include "TPopupMenu.h"

namespace {

class OfflineDownloadsPage : public navtest::NavigationWindowTest
{
};

TEST_F(OfflineDownloadsPage, GoingOfflineShowsTheDownloadsPageAloneAndReloadsIt)
{
    navtest::Keep<bool> keepNoDatabase(NoDatabase);
    navtest::Keep<bool> keepUseDatabase(UseDatabase);
    // The supervisor reaches the navigation window as the program wires it.
    SetLayerHooks();
    int reloads = 0;
    window->ReloadDownloadFoldersCall = [&] { ++reloads; };
    const int32_t entries = window->PopupMenu2->Items().Count();
    TIODConStatus status(nullptr);
    status.FetchServerSettings = [] {};
    status.ReadClientSettings = [] {};
    status.ClearAllViewports = [] {};
    status.AddFavouriteToolRow = [](IQVDataset*) {};
    status.AddCWPresetRow = [](IQVDataset*) {};

    status.zColorBtn1Click();

    EXPECT_FALSE(window->_Page1->TabVisible());
    EXPECT_FALSE(window->_Page2->TabVisible());
    EXPECT_TRUE(window->_Page3->TabVisible());
    EXPECT_EQ(window->ElPageControl1->ActivePage(), window->_Page3);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(reloads, 1);
    // The entry was made for the call only.
    EXPECT_EQ(window->PopupMenu2->Items().Count(), entries);
    EXPECT_FALSE(status.isVisible());
    window->Hide();
    RemoveIODServer("Default");
}

} // namespace
