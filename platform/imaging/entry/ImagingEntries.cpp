/*
 * Loads shared libraries through the dynamic loader and fills a table of function pointers by
 * export name. The handles from LoadRuntimeLibrary, null included, go into ResolveImagingEntries,
 * which stores them and runs one lookup per entry. A library or export that is absent shows up as
 * null pointers and a lower count, so an entry must be tested before it is called.
 * LookupFrameOffsets stays outside the table and repeats its lookup on each call.
 */
#include "ImagingEntries.h"

#include "ProgramInfo.h"
#include "QVLog.h"

#include <dlfcn.h>

namespace {

// Resolves one entry; a missing export leaves it empty.
template <typename T>
bool resolve(void* module, const char* name, T& entry)
{
    // Cleared first, so a failed lookup also removes a pointer left by an earlier fill.
    entry = nullptr;
    if (module == nullptr)
        return false;
    dlerror();
    void* symbol = dlsym(module, name);
    if (symbol == nullptr)
        return false;
    // The signature comes from the table field alone, so name and field must belong together:
    // nothing at run time detects a mismatch.
    entry = reinterpret_cast<T>(symbol);
    return true;
}

std::string programFolder()
{
    const std::string exe = GetModuleFileNameA();
    const size_t slash = exe.rfind('/');
    // Keeps the trailing slash so that a file name can be appended directly: /opt/app/viewer gives
    // /opt/app/.
    return slash == std::string::npos ? std::string() : exe.substr(0, slash + 1);
}

} // namespace

void* LoadRuntimeLibrary(const std::string& path, std::string* error)
{
    if (path.empty()) {
        if (error != nullptr)
            *error = "empty library name";
        return nullptr;
    }
    std::string candidate = path;
    if (path.find('/') == std::string::npos) {
        const std::string folder = programFolder();
        if (!folder.empty())
            candidate = folder + path;
    }
    dlerror();
    // RTLD_NOW makes a library with unresolved functions fail here instead of at a later call.
    void* module = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
    // The bare name makes dlopen search its standard places. When both attempts fail, the text
    // reported below belongs to this second one.
    if (module == nullptr && candidate != path)
        module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        // Reading dlerror also clears it, so the text is fetched once and kept for both the caller
        // and the log.
        const char* text = dlerror();
        if (error != nullptr)
            *error = text != nullptr ? text : "unknown loader error";
        QV_LOG(QV_LOG_ERROR, "LoadRuntimeLibrary " << path << ": " << (text != nullptr ? text : ""));
    }
    return module;
}

// Each successful lookup adds 1, so a completely filled table returns 38: 35 imaging entries and 3
// CORBA ones. With a null module its entries are emptied and add 0. Calling it again overwrites
// the whole table.
int32_t ResolveImagingEntries(TImagingEntries& t, void* imagingModule, void* corbaModule)
{
    t.ImagingModule = imagingModule;
    t.CorbaModule = corbaModule;
    int32_t count = 0;
    void* im = imagingModule;
    // The start-up order: imaging entries, the CORBA entries, then the rest
    // of the imaging entries.
    count += resolve(im, "P_GetDOHeaderInfoEx", t.P_GetDOHeaderInfoEx);
    count += resolve(im, "P_GetPatOrientation", t.P_GetPatOrientation);
    count += resolve(im, "InsertScale", t.InsertScale);
    count += resolve(im, "PV_DO2LEAD", t.PV_DO2LEAD);
    count += resolve(im, "P_ChangeCW", t.P_ChangeCW);
    count += resolve(im, "P_GetDOString", t.P_GetDOString);
    count += resolve(im, "P_GetDOStringSq", t.P_GetDOStringSq);
    count += resolve(im, "P_GetDOInt", t.P_GetDOInt);
    count += resolve(im, "P_GetDOIntSq", t.P_GetDOIntSq);
    count += resolve(im, "P_GetDOFloat", t.P_GetDOFloat);
    count += resolve(im, "P_GetDOFloatSq", t.P_GetDOFloatSq);
    count += resolve(im, "P_GetDOSeq", t.P_GetDOSeq);
    count += resolve(im, "P_IsScout", t.P_IsScout);
    count += resolve(im, "P_AddScanLines", t.P_AddScanLines);
    count += resolve(im, "P_ReadLUT", t.P_ReadLUT);
    count += resolve(im, "P_SetLUTIndex", t.P_SetLUTIndex);
    count += resolve(im, "P_SetDefaultColors", t.P_SetDefaultColors);
    count += resolve(im, "P_NormalizeColors", t.P_NormalizeColors);
    count += resolve(im, "P_Density", t.P_Density);
    count += resolve(im, "P_GetDOImVrLittleEndian", t.P_GetDOImVrLittleEndian);
    count += resolve(im, "P_GetDOOffsetEx", t.P_GetDOOffsetEx);
    count += resolve(im, "P_FreeOffisDataset", t.P_FreeOffisDataset);
    count += resolve(im, "P_GenerateLeadBitmap", t.P_GenerateLeadBitmap);
    count += resolve(im, "P_ReadWindowParameter", t.P_ReadWindowParameter);
    count += resolve(im, "P_CreateVoiLutParam", t.P_CreateVoiLutParam);
    count += resolve(im, "P_DeleteVoiLutParam", t.P_DeleteVoiLutParam);
    count += resolve(im, "P_DeleteFileFormat", t.P_DeleteFileFormat);
    count += resolve(im, "P_DeleteImage", t.P_DeleteImage);
    count += resolve(corbaModule, "initCorba", t.initCorba);
    count += resolve(corbaModule, "shutdownCorba", t.shutdownCorba);
    count += resolve(corbaModule, "submitEvent", t.submitEvent);
    count += resolve(im, "P_BuildDCMObjectFromBMP", t.P_BuildDCMObjectFromBMP);
    count += resolve(im, "P_BuildDCMObjectFromBMPSmart", t.P_BuildDCMObjectFromBMPSmart);
    count += resolve(im, "P_OffisDatasetFromHDO", t.P_OffisDatasetFromHDO);
    count += resolve(im, "P_MakeSecondaryCapture", t.P_MakeSecondaryCapture);
    count += resolve(im, "P_GetDoBinary", t.P_GetDoBinary);
    count += resolve(im, "P_GetDoBinaryLength", t.P_GetDoBinaryLength);
    count += resolve(im, "P_GetDOPixelKind", t.P_GetDOPixelKind);
    return count;
}

TP_GetFrameOffsets LookupFrameOffsets(void* imagingModule)
{
    TP_GetFrameOffsets entry = nullptr;
    // The result can be ignored because a failed lookup leaves the pointer null.
    resolve(imagingModule, "P_GetFrameOffsets", entry);
    return entry;
}
