// Loading the run-time libraries by name and filling the entry table.

#include "ImagingEntries.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace {

// The directory is a macro set outside this source. The tests append a slash and a file name to
// it, so it must name the folder that holds both libraries listed in the instantiation below.
const std::string kLibraryDir = ZIRIVAV_LIBRARY_DIR;

// Every entry of the table with its name, for the checks below.
std::vector<std::pair<const char*, const void*>> entries(const TImagingEntries& t)
{
    // The entries have different signatures, so each is cast to a plain pointer that fits one list
    // and can be compared with null. The list holds 35 pairs, the count the resolve test expects:
    // a new imaging entry needs a line here and a higher count there. The three CORBA entries are
    // left out because they are checked on their own.
    return {{"P_GetDOHeaderInfoEx", reinterpret_cast<const void*>(t.P_GetDOHeaderInfoEx)},
            {"PV_DO2LEAD", reinterpret_cast<const void*>(t.PV_DO2LEAD)},
            {"P_GenerateLeadBitmap", reinterpret_cast<const void*>(t.P_GenerateLeadBitmap)},
            {"P_ReadWindowParameter", reinterpret_cast<const void*>(t.P_ReadWindowParameter)},
            {"P_CreateVoiLutParam", reinterpret_cast<const void*>(t.P_CreateVoiLutParam)},
            {"P_DeleteVoiLutParam", reinterpret_cast<const void*>(t.P_DeleteVoiLutParam)},
            {"P_DeleteFileFormat", reinterpret_cast<const void*>(t.P_DeleteFileFormat)},
            {"P_DeleteImage", reinterpret_cast<const void*>(t.P_DeleteImage)},
            {"P_GetDOString", reinterpret_cast<const void*>(t.P_GetDOString)},
            {"P_GetDOStringSq", reinterpret_cast<const void*>(t.P_GetDOStringSq)},
            {"P_GetDOInt", reinterpret_cast<const void*>(t.P_GetDOInt)},
            {"P_GetDOIntSq", reinterpret_cast<const void*>(t.P_GetDOIntSq)},
            {"P_GetDOFloat", reinterpret_cast<const void*>(t.P_GetDOFloat)},
            {"P_GetDOFloatSq", reinterpret_cast<const void*>(t.P_GetDOFloatSq)},
            {"P_GetDOSeq", reinterpret_cast<const void*>(t.P_GetDOSeq)},
            {"P_GetDOOffsetEx", reinterpret_cast<const void*>(t.P_GetDOOffsetEx)},
            {"P_Density", reinterpret_cast<const void*>(t.P_Density)},
            {"P_IsScout", reinterpret_cast<const void*>(t.P_IsScout)},
            {"P_AddScanLines", reinterpret_cast<const void*>(t.P_AddScanLines)},
            {"P_GetPatOrientation", reinterpret_cast<const void*>(t.P_GetPatOrientation)},
            {"InsertScale", reinterpret_cast<const void*>(t.InsertScale)},
            {"P_SetDefaultColors", reinterpret_cast<const void*>(t.P_SetDefaultColors)},
            {"P_NormalizeColors", reinterpret_cast<const void*>(t.P_NormalizeColors)},
            {"P_ChangeCW", reinterpret_cast<const void*>(t.P_ChangeCW)},
            {"P_ReadLUT", reinterpret_cast<const void*>(t.P_ReadLUT)},
            {"P_SetLUTIndex", reinterpret_cast<const void*>(t.P_SetLUTIndex)},
            {"P_GetDOImVrLittleEndian", reinterpret_cast<const void*>(t.P_GetDOImVrLittleEndian)},
            {"P_FreeOffisDataset", reinterpret_cast<const void*>(t.P_FreeOffisDataset)},
            {"P_MakeSecondaryCapture", reinterpret_cast<const void*>(t.P_MakeSecondaryCapture)},
            {"P_GetDoBinary", reinterpret_cast<const void*>(t.P_GetDoBinary)},
            {"P_BuildDCMObjectFromBMP", reinterpret_cast<const void*>(t.P_BuildDCMObjectFromBMP)},
            {"P_BuildDCMObjectFromBMPSmart", reinterpret_cast<const void*>(t.P_BuildDCMObjectFromBMPSmart)},
            {"P_OffisDatasetFromHDO", reinterpret_cast<const void*>(t.P_OffisDatasetFromHDO)},
            {"P_GetDoBinaryLength", reinterpret_cast<const void*>(t.P_GetDoBinaryLength)},
            {"P_GetDOPixelKind", reinterpret_cast<const void*>(t.P_GetDOPixelKind)}};
}

} // namespace

// The parameter is a library's file name without its directory, so the same checks run against
// each name.
class LibraryNameTest : public ::testing::TestWithParam<const char*> {};

TEST_P(LibraryNameTest, LoadsByNameAndResolvesEveryImagingEntry)
{
    std::string error;
    void* module = LoadRuntimeLibrary(kLibraryDir + "/" + GetParam(), &error);
    // Fatal, because everything below needs the module; the loader's error text explains a
    // failure.
    ASSERT_NE(nullptr, module) << error;
    TImagingEntries table;
    // The null third argument stands for the CORBA library, so the count covers the imaging
    // entries alone. A wrong count does not end the test, which lets the loop below name the entry
    // that is empty.
    EXPECT_EQ(35, ResolveImagingEntries(table, module, nullptr));
    for (const auto& [name, entry] : entries(table))
        EXPECT_NE(nullptr, entry) << name;
    // Without the CORBA library its three entries stay empty.
    EXPECT_EQ(nullptr, table.initCorba);
    EXPECT_EQ(nullptr, table.shutdownCorba);
    EXPECT_EQ(nullptr, table.submitEvent);
    // The frame offsets function is asked of the module itself and has no line in the list above.
    EXPECT_NE(nullptr, LookupFrameOffsets(module));

    // The loaded library works through its table.
    VoiLutParam* entry = nullptr;
    EXPECT_EQ(ZV_OK, table.P_CreateVoiLutParam(&entry));
    ASSERT_NE(nullptr, entry);
    // The object goes back through the same table that created it, so one library both allocates
    // and releases it.
    EXPECT_EQ(ZV_OK, table.P_DeleteVoiLutParam(entry));
    char buffer[8] = "keep";
    // A null object must be answered with a status of its own, not with a crash or ZV_OK.
    EXPECT_EQ(ZV_ERR_NO_OBJECT, table.P_GetDOString(nullptr, 0x0010, 0x0010, buffer, sizeof(buffer)));
}

// Both files must exist in the library directory and export the full set of entries.
INSTANTIATE_TEST_SUITE_P(Names, LibraryNameTest, ::testing::Values("libZirivavV.so", "libZirivav0.so"));

TEST(EntryTable, TheLibraryExportsOnlyItsEntryPoints)
{
    void* module = LoadRuntimeLibrary(kLibraryDir + "/libZirivavV.so");
    ASSERT_NE(nullptr, module);
    // Helpers carried inside stay hidden.
    EXPECT_EQ(nullptr, dlsym(module, "GlobalAlloc"));
    // A lookup through a module handle also searches the libraries it depends on, so null means
    // that none of them exports the name either.
    EXPECT_EQ(nullptr, dlsym(module, "L_InitBitmap"));
    // A C++ function is exported under its mangled name, which encodes the parameter types. If the
    // signature changes, this string must change too, or the lookup gives null whether or not the
    // function is hidden.
    EXPECT_EQ(nullptr, dlsym(module, "_Z14ScanDicomBytesPKhm"));
}

TEST(EntryTable, AMissingExportLeavesOnlyItsEntryEmpty)
{
    // This module exports just two of the table's entries.
    void* module = LoadRuntimeLibrary(PARTIAL_MODULE_PATH);
    ASSERT_NE(nullptr, module);
    TImagingEntries table;
    // The result counts the entries found, so a missing export lowers it without stopping the
    // others from being filled.
    EXPECT_EQ(2, ResolveImagingEntries(table, module, nullptr));
    EXPECT_NE(nullptr, table.P_GetDOString);
    EXPECT_NE(nullptr, table.P_FreeOffisDataset);
    EXPECT_EQ(nullptr, table.P_GetDOSeq);
    EXPECT_EQ(nullptr, table.P_GenerateLeadBitmap);
    EXPECT_EQ(nullptr, table.P_GetDOImVrLittleEndian);
    EXPECT_EQ(nullptr, LookupFrameOffsets(module));
    // The table records its module even when most entries stayed empty.
    EXPECT_EQ(module, table.ImagingModule);
}

TEST(EntryTable, AMissingLibraryGivesNoModuleAndAnEmptyTable)
{
    std::string error;
    EXPECT_EQ(nullptr, LoadRuntimeLibrary(kLibraryDir + "/libNichtDa.so", &error));
    EXPECT_FALSE(error.empty());
    // An empty name must fail like a missing file.
    EXPECT_EQ(nullptr, LoadRuntimeLibrary("", &error));
    TImagingEntries table;
    // A null module is accepted and resolves nothing, so a failed load can be passed straight on;
    // callers then test each entry for null before using it.
    EXPECT_EQ(0, ResolveImagingEntries(table, nullptr, nullptr));
    for (const auto& [name, entry] : entries(table))
        EXPECT_EQ(nullptr, entry) << name;
    EXPECT_EQ(nullptr, LookupFrameOffsets(nullptr));
}
