#pragma once
// The world of the benchmarks that load a generated CT series into the image
// store: the application, a controller form over a store of its own with the
// real imaging library, a series item listing the slices, and the baseline
// of reading the same files whole into memory. The slices are written once
// into a work folder before the runs, so the page cache holds them.

#include "BenchSupport.h"
#include "ControllerGlobals.h"
#include "ImagingEntries.h"
#include "QVDicomDataset.h"
#include "QVIODServer.h"
#include "ServerGlobals.h"
#include "SettingsGlobals.h"
#include "TApplication.h"
#include "TDataMan.h"
#include "TElTree.h"
#include "TItemData.h"
#include "TListView.h"
#include "TNEWDATAFORM.h"
#include "WinGuiThread.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dctk.h>
#include <dcmtk/oflog/oflog.h>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace benchsupport {

// What the generated series is like.
struct SeriesWorldSpec
{
    const char* ProgramName = "bench";
    const char* FolderPrefix = "devodir-bench";
    int32_t Slices = 0;
    uint16_t Size = 512;               // rows and columns, 16-bit pixels
    double SliceSpacing = 1.0;         // mm between slices along -z
    const char* PixelSpacing = "0.7\\0.7";
    // The baseline's blocks (a copy of every file in memory) are made; a
    // world that measures the process's resident memory goes without them.
    bool Baseline = true;
    // The allocator as the program sets it up (app/main.cpp) instead of
    // keeping every freed block: for the resident memory a user sees.
    bool ProgramHeap = false;
};

// Bytes the process holds from the allocator (in use, heap and mapped
// chunks), whether or not the pages were reused from an earlier load.
inline double AllocatedBytes()
{
    const struct mallinfo2 info = ::mallinfo2();
    return double(info.uordblks) + double(info.hblkhd);
}

class SeriesWorld
{
public:
    explicit SeriesWorld(const SeriesWorldSpec& spec)
        : m_spec(spec), control("127.0.0.1", 3360, nullptr), itemData(nullptr)
    {
        const std::string folder = workFolder().string();
        ::setenv("KV_CFG_PATH", folder.c_str(), 1);
        ::setenv("TMPDIR", folder.c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
        if (std::getenv("QT_QPA_PLATFORM") == nullptr)
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        OFLog::configure(OFLogger::FATAL_LOG_LEVEL);
        // Freed memory stays with the process, so that the load and the plain
        // read both reuse it after the first run instead of depending on
        // when the allocator gives pages back.
        if (spec.ProgramHeap) {
            ::mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
            ::mallopt(M_TRIM_THRESHOLD, 128 * 1024 * 1024);
        } else {
            ::mallopt(M_MMAP_THRESHOLD, 64 * 1024 * 1024);
            ::mallopt(M_TRIM_THRESHOLD, 1024 * 1024 * 1024);
        }
        static int argc = 1;
        static std::string name;
        name = spec.ProgramName;
        static char* argv[] = {name.data(), nullptr};
        new TApplication(argc, argv);   // lives until the process ends
        AttachGuiThread();
        CreateServerGlobals();
        AllowCloneHDO = true;
        DICOMHeaderReadSize = 31457280;
        LoadOnlyFirstImage = false;

        DataMan = &store;
        form = std::make_unique<TNEWDATAFORM>();
        form->Loader->Calls.FindPresentationStates = [](TElTreeItem*, const TQVString&, const TQVString&) {
            return std::vector<IQVDataset*>{};
        };
        form->ProcessMessagesCall = [] {};
        form->OnSeriesReleasedCall = [](TItemData*) {};
        form->ViewerSeriesSlotsCall = [](bool) { return std::vector<int32_t>{}; };
        if (void* module = LoadRuntimeLibrary(ImagingLibraryPath())) {
            ResolveImagingEntries(form->ImagingEntries, module, nullptr);
            imagingLoaded = form->ImagingEntries.P_GetDOHeaderInfoEx != nullptr;
        }
        store.SetImagingEntries(&form->ImagingEntries);

        // The first server record as the start-up makes it without the
        // database: a control connection that is never started.
        server.name = "Default";
        server.controlConnection = std::shared_ptr<QVControlConnection>(&control, [](QVControlConnection*) {});
        server.reconnect = false;
        AddIODServer(&server);

        tree = std::make_unique<TElTree>();
        treeItem = tree->Items().AddChild(nullptr, "CT");
        treeItem->Data = &itemData;
        for (int32_t k = 1; k <= spec.Slices; ++k) {
            paths.push_back(writeSlice(k));
            auto* row = new TListItem();
            row->SetSubItem(2, "1");
            row->SetSubItem(3, std::to_string(k));
            row->SetSubItem(4, paths.back());
            row->Data = new QVDicomDataset();
            itemData.ImageItems.push_back(row);
        }
        if (spec.Baseline)
            readAll();   // makes the baseline's blocks and fills the page cache
    }

    double PixelBytes() const { return double(m_spec.Slices) * m_spec.Size * m_spec.Size * 2; }

    // The series into a free slot; false when an image is missing.
    bool load(int32_t& slot)
    {
        form->Loader->GetSeries(&itemData);
        slot = form->GetFreeSeriesSlot();
        form->LoadSerie(nullptr, slot, true, treeItem);
        const SerieBilder* record = store.HasSerieBilder(slot);
        if (record == nullptr || record->ImageCount != m_spec.Slices)
            return false;
        for (int32_t k = 1; k <= m_spec.Slices; ++k)
            if (!IsRealHdo(store.PeekHDO(slot, k)))
                return false;
        return true;
    }

    double objectBytes(int32_t slot) const
    {
        double bytes = 0;
        for (int32_t k = 1; k <= m_spec.Slices; ++k)
            bytes += double(GlobalSize(store.PeekHDO(slot, k)));
        return bytes;
    }

    // Every file read whole into memory. The blocks are made once, before
    // any timing, and only filled here: the load fills blocks of its own, so
    // the baseline is the reading alone, not making and zeroing memory.
    double readAll() const
    {
        if (m_blocks.size() != paths.size()) {
            m_blocks.clear();
            for (const std::string& path : paths) {
                std::error_code ec;
                const auto size = std::filesystem::file_size(path, ec);
                m_blocks.emplace_back(ec ? 0 : static_cast<size_t>(size));
            }
        }
        const auto start = std::chrono::steady_clock::now();
        for (size_t k = 0; k < paths.size(); ++k) {
            std::ifstream in(paths[k], std::ios::binary);
            std::vector<char>& block = m_blocks[k];
            in.read(block.data(), static_cast<std::streamsize>(block.size()));
        }
        benchmark::DoNotOptimize(m_blocks.data());
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

private:
    std::filesystem::path workFolder() const { return WorkFolder(m_spec.FolderPrefix); }

    std::string writeSlice(int32_t k) const
    {
        DcmFileFormat file;
        DcmDataset& ds = *file.getDataset();
        const std::string sop = "2.25.7700." + std::to_string(k);
        ds.putAndInsertString(DCM_SOPClassUID, UID_CTImageStorage);
        ds.putAndInsertString(DCM_SOPInstanceUID, sop.c_str());
        ds.putAndInsertString(DCM_StudyInstanceUID, "2.25.7701");
        ds.putAndInsertString(DCM_SeriesInstanceUID, "2.25.7702");
        ds.putAndInsertString(DCM_Modality, "CT");
        ds.putAndInsertString(DCM_InstanceNumber, std::to_string(k).c_str());
        char position[64];
        std::snprintf(position, sizeof position, "0\\0\\%.6g", -k * m_spec.SliceSpacing);
        ds.putAndInsertString(DCM_ImagePositionPatient, position);
        ds.putAndInsertString(DCM_ImageOrientationPatient, "1\\0\\0\\0\\1\\0");
        ds.putAndInsertString(DCM_PixelSpacing, m_spec.PixelSpacing);
        ds.putAndInsertString(DCM_WindowCenter, "40");
        ds.putAndInsertString(DCM_WindowWidth, "400");
        PutCtPixelModule(ds, m_spec.Size);
        std::vector<Uint16> pixels(size_t(m_spec.Size) * m_spec.Size);
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = Uint16((i * 7 + size_t(k) * 13) & 4095);
        ds.putAndInsertUint16Array(DCM_PixelData, pixels.data(), static_cast<unsigned long>(pixels.size()));
        const std::string path = (workFolder() / ("IMG" + std::to_string(10000 + k))).string();
        file.saveFile(path.c_str(), EXS_LittleEndianExplicit);
        return path;
    }

    SeriesWorldSpec m_spec;
    mutable std::vector<std::vector<char>> m_blocks;   // the baseline's blocks, made once

public:
    QVControlConnection control;
    QVIODServer server;
    TDataMan store;
    std::unique_ptr<TNEWDATAFORM> form;
    std::unique_ptr<TElTree> tree;   // a widget: made after the application
    TElTreeItem* treeItem = nullptr;
    TItemData itemData;
    std::vector<std::string> paths;
    // Without the library a load skips every header and looks far faster
    // than it is.
    bool imagingLoaded = false;
};

} // namespace benchsupport
