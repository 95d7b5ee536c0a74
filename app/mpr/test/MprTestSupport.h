#pragma once
// Helpers of the reconstruction tests: a controller form over a store of the
// test's own with the real imaging library, generated volumes written as
// files and loaded into a slot through LoadSerie, and the engine itself.

#include "../../shell/test/loading/SeriesTestSupport.h"

#include "GlobalMemory.h"
#include "ImageStoreRecords.h"
#include "TDataMan.h"
#include "MprControllerOfForm.h"
#include "MprSourceVolume.h"
#include "QVAnnotationPointList.h"
#include "QVLog.h"
#include "SettingsGlobals.h"
#include "Tmprf.h"
#include "VolumeWriter.h"

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace mprtest {

// The stored samples of an image in memory: the rows after its memory file;
// empty when the image has no block or a short one.
inline std::vector<uint16_t> StoredSamples(const TDataMan& store, int32_t series, int32_t image)
{
    const DataChange* change = store.HasDataChange(series, image);
    HGLOBAL block = store.PeekHDO(series, image);
    if (change == nullptr || !IsRealHdo(block))
        return {};
    const size_t count = static_cast<size_t>(change->Columns) * static_cast<size_t>(change->Rows);
    const size_t size = GlobalSize(block);
    if (size < count * 2)
        return {};
    std::vector<uint16_t> samples(count);
    const auto* base = static_cast<const uint8_t*>(GlobalLockForReading(block));
    std::memcpy(samples.data(), base + size - count * 2, count * 2);
    GlobalUnlockForReading(block);
    return samples;
}

// The series slots of the source volume and of the reformatted planes.
inline constexpr int32_t Source = 0;
inline constexpr int32_t Target = 2;

// The settings the engine reads, in their shipped defaults while a test runs.
struct MprSettingsDefaults
{
    MprSettingsDefaults()
    {
        MPRSliceCount = 21;
        MPRSliceThickness = 5.0f;
        MPRCalcWithSlopeIntercept = true;
        NoDatabase = false;
    }
    ~MprSettingsDefaults()
    {
        MPRSliceCount = 21;
        MPRSliceThickness = 5.0f;
        MPRCalcWithSlopeIntercept = true;
        NoDatabase = false;
    }
};

// The form over the fixture's own store and viewer table unless a test of a
// reader that still reads the program's asks for those.
class MprForm : public readingtest::ReadingForm
{
protected:
    explicit MprForm(viewertest::FixtureContext over = viewertest::FixtureContext::Own) : ReadingForm(over)
    {
        LoadOnlyFirstImage = false;
        form->Loader->FindDecodedObjectCall = nullptr;
        form->OnSeriesReleasedCall = [](TItemData*) {};
        form->ViewerSeriesSlotsCall = [](bool) { return std::vector<int32_t>{}; };
        form->NavigatorTreeCall = [this] { return &tree; };
        engine = std::make_unique<Tmprf>(form->Context);
        controller = std::make_unique<MprControllerOfForm>(*form);
        engine->ControllerCall = [this] { return controller.get(); };
        engine->ContextCall = [this] { return MprContextOf(*form); };
    }
    ~MprForm() override { LoadOnlyFirstImage = true; }

    // Writes the volume into a folder of its own and loads it into the slot
    // with every image read; false (with a failure) when that fails.
    bool loadVolume(const ctstudy::VolumeSpec& spec, int32_t slot)
    {
        if (!libraryReady && !(libraryReady = useRealLibrary()))
            return false;
        const std::string dir = folder.path() + "/volume" + std::to_string(slot);
        std::filesystem::create_directories(dir);
        std::vector<std::string> paths;
        std::string error;
        if (!ctstudy::WriteVolume(dir, spec, paths, error)) {
            ADD_FAILURE() << error;
            return false;
        }
        items.push_back(std::make_unique<TItemData>(nullptr));
        TItemData& data = *items.back();
        data.SetSeries(1);
        TElTreeItem* item = tree.Items().AddChild(nullptr, "Serie " + std::to_string(slot));
        item->Data = &data;
        for (int32_t k = 1; k <= spec.Count; ++k) {
            seriestest::Row row;
            row.instance = std::to_string(k);
            row.file = paths[static_cast<size_t>(k - 1)];
            row.uid = ctstudy::VolumeSliceUid(spec, k);
            seriestest::AddCachedRow(data, row);
        }
        form->Loader->GetSeries(&data);
        form->LoadSerie(nullptr, slot, true, item);
        const SerieBilder* record = store.HasSerieBilder(slot);
        if (record == nullptr || record->ImageCount != spec.Count) {
            ADD_FAILURE() << "the volume did not load into slot " << slot;
            return false;
        }
        return true;
    }

    // The reconstructed series of `kind` in Target over Source, image k
    // showing source line lines[k - 1].
    void makeTarget(int32_t kind, const std::vector<int32_t>& lines)
    {
        const auto count = static_cast<int32_t>(lines.size());
        allocate(Target, count);
        SerieBilder* record = store.GetSerieBilder(Target);
        record->SeriesKind = kind;
        record->SourceSeries = Source;
        record->IsReconstructed = true;
        for (int32_t k = 1; k <= count; ++k)
            store.GetDataChange(Target, k)->ReconstructionValue = lines[static_cast<size_t>(k - 1)];
    }

    MprSettingsDefaults settings;
    readingtest::FakeArchive archive;   // series load only with a data server
    TElTree tree;
    std::vector<std::unique_ptr<TItemData>> items;
    std::unique_ptr<MprControllerOfForm> controller;
    std::unique_ptr<Tmprf> engine;
    bool libraryReady = false;
};

} // namespace mprtest
