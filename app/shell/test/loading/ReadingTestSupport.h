#pragma once
// Helpers of the image-reading tests: the application and a controller form
// over a store of the test's own, the settings in their shipped defaults and
// the real imaging library (ReadingSettings.h), and a fake archive server that
// answers file requests as the data connection does (FakeArchive.h of the
// loader's tests).

#include "../../../imagestore/test/ApplicationTestSupport.h"
#include "../../../loading/test/FakeArchive.h"
#include "../../../viewer/test/FixtureContext.h"
#include "ReadingSettings.h"

#include "ControllerGlobals.h"
#include "DevodirTestSupport.h"
#include "ImagingEntries.h"
#include "ProgramContext.h"
#include "QVDataDictionary.h"
#include "QVIODServer.h"
#include "ServerGlobals.h"
#include "SettingsGlobals.h"
#include "TApplication.h"
#include "TDataMan.h"
#include "TNEWDATAFORM.h"
#include "WinGuiThread.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace readingtest {

// A controller form over a store of the test's own, in folders of its own.
class ReadingForm : public ::testing::Test, protected ReadingFolders
{
protected:
    using FixtureContext = viewertest::FixtureContext;

    explicit ReadingForm(FixtureContext over = FixtureContext::ProgramGlobals) : over(over)
    {
        application();
        DefaultReadingSettings();
        CreateServerGlobals();
        if (over == FixtureContext::Own) {
            context.Store = &store;
            form = std::make_unique<TNEWDATAFORM>(context);
        } else {
            DataMan = &store;
            form = std::make_unique<TNEWDATAFORM>();
        }
        form->Loader->FindDecodedObjectCall = [](const TQVString&, bool) -> HGLOBAL { return nullptr; };
        form->Loader->Calls.FindPresentationStates = [](TElTreeItem*, const TQVString&, const TQVString&) {
            return std::vector<IQVDataset*>{};
        };
        form->ProcessMessagesCall = [this] { ++messageRounds; };
        store.SetImagingEntries(&form->ImagingEntries);
    }
    ~ReadingForm() override
    {
        // The library's objects go back to it while its table still exists.
        for (int32_t slot = 0; slot < 999; ++slot)
            store.UnloadSeries(slot);
        store.SetImagingEntries(nullptr);
        form.reset();
        if (over == FixtureContext::ProgramGlobals)
            DataMan = nullptr;
        StopFlag = false;
    }

    // The real imaging library into the form's table (fails the test without it).
    bool useRealLibrary()
    {
        void* module = ImagingModule();
        if (module == nullptr) {
            ADD_FAILURE() << "libZirivavV.so was not found beside the program (build the ZirivavV target)";
            return false;
        }
        ResolveImagingEntries(form->ImagingEntries, module, nullptr);
        return true;
    }

    // A series of `count` images in `slot`.
    void allocate(int32_t slot, int32_t count) { AllocateSeries(store, slot, count); }

    // The viewer table of the form's context: the fixture's own or the
    // program's.
    ViewerTable& viewerTable() { return form->Context.Viewers; }

    const FixtureContext over;
    TDataMan store;
    // The fixture's own viewer table and context (FixtureContext::Own).
    ViewerTable ownViewers{};
    ProgramContext context{ownViewers};
    std::unique_ptr<TNEWDATAFORM> form;
    int messageRounds = 0;
};

} // namespace readingtest
