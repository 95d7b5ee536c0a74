// Adding any file to an import list: the imaging library reads its header
// (a cut first block, then the whole file), and the row is made or refused.

#include "ControllerGlobals.h"
#include "ImagingEntries.h"
#include "SettingsGlobals.h"
#include "TApplication.h"
#include "TDataMan.h"
#include "TListView.h"
#include "TNEWDATAFORM.h"
#include "WinGuiThread.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

// The image store, the controller form and a list of their own, in a folder
// of their own (settings, temporary files, thumbnails), all removed at exit.
class Harness
{
public:
    Harness()
    {
        const char* temp = std::getenv("TMPDIR");
        folder = std::string(temp != nullptr && *temp != '\0' ? temp : "/tmp") + "/devodir-fuzz-add-XXXXXX";
        if (::mkdtemp(folder.data()) == nullptr)
            std::abort();
        for (const char* name : {"config", "temp", "runtime"})
            std::filesystem::create_directory(folder + "/" + name);
        ::setenv("KV_CFG_PATH", (folder + "/config").c_str(), 1);
        ::setenv("TMPDIR", (folder + "/temp").c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", (folder + "/runtime").c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        static int argc = 1;
        static char name[] = "fuzz_import_add_file";
        static char* argv[] = {name, nullptr};
        new TApplication(argc, argv); // lives until the process ends, as the program's does
        AttachGuiThread();

        // Inputs larger than this take the path of a cut first block.
        DICOMHeaderReadSize = 4096;
        UseDatabase = false;
        DataMan = &store;
        form = std::make_unique<TNEWDATAFORM>();
        store.SetImagingEntries(&form->ImagingEntries);
        void* module = LoadRuntimeLibrary(DEVODIR_IMAGING_LIBRARY);
        if (module == nullptr || ResolveImagingEntries(form->ImagingEntries, module, nullptr) == 0) {
            std::fprintf(stderr, "the imaging library %s cannot be loaded\n", DEVODIR_IMAGING_LIBRARY);
            std::abort();
        }
        list = TNEWDATAFORM::MakeImportList();
    }
    ~Harness()
    {
        list.reset();
        store.UnloadSeries(0);
        store.SetImagingEntries(nullptr);
        form.reset();
        DataMan = nullptr;
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    Harness(const Harness&) = delete;
    Harness& operator=(const Harness&) = delete;

    std::string folder;
    TDataMan store;
    std::unique_ptr<TNEWDATAFORM> form;
    std::shared_ptr<TListView> list;
};

Harness& Instance()
{
    static Harness harness;
    return harness;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Harness& harness = Instance();
    const std::string path = harness.folder + "/media/IM000001";
    std::filesystem::create_directories(harness.folder + "/media");
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    uint32_t limit = 2097152;
    harness.form->AddImportFile(path, limit, harness.list.get(), 1);
    harness.list->Items().Clear();
    return 0;
}
