#pragma once
// What the tool, side bar and favourites tests share: the navigation window,
// a menu band as the first monitor's, and the log captured.

#include "NavigationWindowSupport.h"

#include "ControllerGlobals.h"
#include "DevodirTestSupport.h"
#include "KVSideBar.h"
#include "QVEnvironment.h"
#include "TNEWTOPFORM_R.h"

#include <memory>
#include <string>
#include <vector>

namespace navtest {

class ToolWindowTest : public NavigationWindowTest
{
protected:
    ToolWindowTest();
    ~ToolWindowTest() override;

    // A menu band as the first monitor's (band 0), kept until the end.
    TNEWTOPFORM_R* MakeBand();
    // The captions and tags of a tree's top-level items.
    static std::vector<std::string> Captions(TElTree* tree);
    static std::vector<intptr_t> Tags(TElTree* tree);
    KVSideBar& Bar() { return *window->SideBar; }
    TElTree* Tree(int k) { return window->SideBar->FTrees[static_cast<size_t>(k)]; }

    // A file of the configuration folder (the study-tree tests' own).
    static std::string ConfigFile(const std::string& name) { return GetConfigDir() + name; }

    devodirtest::LogCapture log{QV_LOG_INFO};
    // The band's viewer table: no viewer windows.
    ViewerTable viewers{};
    std::unique_ptr<TNEWTOPFORM_R> band;
    Keep<TNEWTOPFORM_R*> keepBand{MenuBands[0], nullptr};
    Keep<int32_t> keepMonitors{MonitorCount, 1};
};

} // namespace navtest
