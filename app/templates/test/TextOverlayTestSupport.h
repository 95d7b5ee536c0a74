#pragma once
// A controller form over an image store of its own for the text overlay's
// tests: header values come from a table the test fills (through stand-ins of
// the imaging library's P_GetDOString and P_GetDOInt), layouts from
// IODOverlay.ini text the test writes.

#include "DevodirTestSupport.h"
#include "OverlayLayout.h"
#include "ProgramContext.h"
#include "SettingsGlobals.h"
#include "TApplication.h"
#include "TDataMan.h"
#include "TItemData.h"
#include "TNEWDATAFORM.h"
#include "WinGuiThread.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>


namespace overlaytest {

inline uint32_t tagKey(uint16_t group, uint16_t element)
{
    return (uint32_t(group) << 16) | element;
}

// The header values the stand-ins answer with, per tag; a tag in `throwing`
// makes the read throw.
struct FakeHeader
{
    std::map<uint32_t, std::string> texts;
    std::map<uint32_t, int32_t> integers;
    std::set<uint32_t> throwing;
    std::vector<uint32_t> textReads;
};

inline FakeHeader& header()
{
    static FakeHeader fake;
    return fake;
}

inline int16_t fakeGetDOString(HGLOBAL hdo, uint16_t group, uint16_t element, char* buffer, int32_t maxLength)
{
    if (hdo == nullptr)
        return -2;
    const uint32_t key = tagKey(group, element);
    header().textReads.push_back(key);
    if (header().throwing.count(key) != 0)
        throw std::runtime_error("read failed");
    const auto found = header().texts.find(key);
    if (found == header().texts.end())
        return -4;
    const size_t length = std::min(found->second.size(), size_t(maxLength - 1));
    std::memcpy(buffer, found->second.data(), length);
    buffer[length] = '\0';
    return static_cast<int16_t>(length);
}

inline int16_t fakeGetDOInt(HGLOBAL hdo, uint16_t group, uint16_t element, int32_t* value)
{
    if (hdo == nullptr)
        return -2;
    const uint32_t key = tagKey(group, element);
    if (header().throwing.count(key) != 0)
        throw std::runtime_error("read failed");
    const auto found = header().integers.find(key);
    if (found == header().integers.end())
        return -4;
    *value = found->second;
    return 1;
}

inline TApplication& application()
{
    if (Application == nullptr) {
        if (std::getenv("QT_QPA_PLATFORM") == nullptr)
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        static int argc = 1;
        static char name[] = "app_templates_tests";
        static char* argv[] = {name, nullptr};
        new TApplication(argc, argv);   // lives until the process ends, as the program's does
        AttachGuiThread();
    }
    return *Application;
}

using devodirtest::RunTestsInChild;

// A controller form and a store with one image (slot 2, image 1) at a time.
class OverlayForm : public ::testing::Test
{
protected:
    static constexpr int32_t Slot = 2;

    OverlayForm()
        : config("devodir-overlay"), temp("devodir-overlay"), runtime("devodir-overlay"),
          configEnv("KV_CFG_PATH", config.path()), tempEnv("TMPDIR", temp.path()),
          runtimeEnv("XDG_RUNTIME_DIR", runtime.path())
    {
        application();
        header() = FakeHeader{};
        context.Store = &store;
        form = std::make_unique<TNEWDATAFORM>(context);
        form->ImagingEntries = TImagingEntries{};
        form->ImagingEntries.P_GetDOString = &fakeGetDOString;
        form->ImagingEntries.P_GetDOInt = &fakeGetDOInt;
        savedPatch = ::PatchPatientInformationFromDB;
        ::PatchPatientInformationFromDB = false;
    }
    ~OverlayForm() override
    {
        ::PatchPatientInformationFromDB = savedPatch;
        form.reset();
        header() = FakeHeader{};
    }

    // Reads the layouts from IODOverlay.ini text.
    void layouts(const std::string& ini)
    {
        devodirtest::writeFile(config.file("IODOverlay.ini"), ini);
        ASSERT_EQ(form->ReadOverlayLayouts(""), 0);
    }

    // An image of the modality in a series of one image, with an object.
    void image(const std::string& modality, int32_t mammoSide = 0)
    {
        store.AllocSeries(Slot, 1);
        item.SetMammo(mammoItem ? 1 : 0);
        store.GetSerieBilder(Slot)->ItemData = &item;
        store.GetSerieBilder(Slot)->ImageCount = 1;
        store.GetSerieBilder(Slot)->MammoSide = mammoSide;
        StoreLayoutText(store.GetDataStruct(Slot, 1)->Modality, modality);
        store.SetHDO(Slot, 1, GlobalAlloc(GHND, 16), true);
    }

    void value(uint16_t group, uint16_t element, const std::string& text)
    {
        header().texts[tagKey(group, element)] = text;
    }

    // The image's composed layouts; an empty one where none was composed yet.
    OverlayLayout& screen() { return made(store.GetDataChange(Slot, 1)->ScreenOverlay); }
    OverlayLayout& print() { return made(store.GetDataChange(Slot, 1)->PrintOverlay); }
    static OverlayLayout& made(std::unique_ptr<OverlayLayout>& layout)
    {
        if (!layout)
            layout = std::make_unique<OverlayLayout>();
        return *layout;
    }

    static std::string line(const OverlayLayout& layout, int entry) { return layout.Entries[entry].ValueText; }

    devodirtest::TempFolder config;
    devodirtest::TempFolder temp;
    devodirtest::TempFolder runtime;
    devodirtest::ScopedEnv configEnv;
    devodirtest::ScopedEnv tempEnv;
    devodirtest::ScopedEnv runtimeEnv;
    TItemData item{nullptr};   // outlives the store, which points at it
    TDataMan store;
    ViewerTable viewers{};
    ProgramContext context{viewers};
    std::unique_ptr<TNEWDATAFORM> form;
    bool mammoItem = false;
    bool savedPatch = false;
};

} // namespace overlaytest
