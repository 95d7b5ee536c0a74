#pragma once
// Helpers of the image-reading tests: the application and a controller form
// over a store of the test's own, the settings in their shipped defaults, the
// real imaging library, and a fake archive server that answers file requests
// as the data connection does.

#include "../../../imagestore/test/ApplicationTestSupport.h"

#include "ControllerGlobals.h"
#include "DevodirTestSupport.h"
#include "ImagingEntries.h"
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

// The shipped defaults of the settings image reading uses.
inline void DefaultReadingSettings()
{
    AllowCloneHDO = true;
    ConvertLittleEndian = false;
    PatientNameToTitle = true;
    UseFieldOfView = false;
    SwapToshibaBigEndian = false;
    UseMammoRotation = true;
    VOILutPreferAgfa = true;
    VOILutPreferLUT = false;
    VOILutEmptyCWLUT = true;
    VOILutMaxPixel = false;
    VOILutHistogram = false;
    DICOMHeaderReadSize = 31457280;
    LoadOnlyFirstImage = true;
    SyncImagePositionPatient = true;
    PhysicalDeltaEnabled = true;
    OrientationCalc = true;
    OrientationCalcMaxDeviation = 0.2;
    UseHistogramForPatientProtocol = true;
    MaxPatProtocolImagesInSeries = 8;
    StopFlag = false;
}

// The imaging library the program loads, built beside the program
// (bin/libZirivavV.so of the build tree).
inline void* ImagingModule()
{
    static void* module = [] {
        std::error_code ec;
        const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
        const std::filesystem::path library = exe.parent_path().parent_path() / "bin" / "libZirivavV.so";
        return LoadRuntimeLibrary(library.string());
    }();
    return module;
}

// A server whose connections answer from a table: an id without an answer
// is null (and counts as asked again); a taken block leaves the table.
struct FakeArchive
{
    struct Control : QVControlConnection
    {
        bool isConnected() override { return true; }
        void addFile(const TQVString& fileId) override { added.push_back(fileId); }
        std::vector<TQVString> added;
    };
    struct Data : QVDataConnection
    {
        bool isConnected() override { return true; }
        HGLOBAL getFile(const TQVString& fileId, bool take) override
        {
            asked.push_back(fileId + (take ? " take" : " peek"));
            if (onAsk)
                onAsk(fileId);
            const auto it = answers.find(fileId);
            if (it == answers.end() || it->second == nullptr) {
                control->addFile(fileId);
                return nullptr;
            }
            HGLOBAL answer = it->second;
            if (take && !IsHdo(answer, HDO_FAILED))
                answers.erase(it);
            return answer;
        }
        std::map<TQVString, HGLOBAL> answers;
        std::vector<TQVString> asked;
        std::function<void(const TQVString&)> onAsk;
        Control* control = nullptr;
    };

    explicit FakeArchive(const TQVString& name = "Default")
    {
        data.control = &control;
        server.controlConnection = devodirtest::unowned(control);
        server.dataConnection = devodirtest::unowned(data);
        server.name = name;
        server.reconnect = false;
        AddIODServer(&server);
    }
    ~FakeArchive()
    {
        RemoveIODServer(server.name);
        for (auto& [id, block] : data.answers)
            if (IsRealHdo(block))
                GlobalFree(block);
    }
    FakeArchive(const FakeArchive&) = delete;
    FakeArchive& operator=(const FakeArchive&) = delete;

    Control control;
    Data data;
    QVIODServer server;
};

// A controller form over a store of the test's own, in folders of its own.
class ReadingForm : public ::testing::Test
{
protected:
    ReadingForm()
        : folder("devodir-reading"), configEnv("KV_CFG_PATH", folder.path()), tempEnv("TMPDIR", folder.path()),
          runtimeEnv("XDG_RUNTIME_DIR", folder.path())
    {
        application();
        DefaultReadingSettings();
        CreateServerGlobals();
        DataMan = &store;
        form = std::make_unique<TNEWDATAFORM>();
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
    void allocate(int32_t slot, int32_t count)
    {
        store.AllocSeries(slot, count);
        store.GetSerieBilder(slot)->ImageCount = count;
    }

    devodirtest::TempFolder folder;
    devodirtest::ScopedEnv configEnv;
    devodirtest::ScopedEnv tempEnv;
    devodirtest::ScopedEnv runtimeEnv;
    TDataMan store;
    std::unique_ptr<TNEWDATAFORM> form;
    int messageRounds = 0;
};

} // namespace readingtest
