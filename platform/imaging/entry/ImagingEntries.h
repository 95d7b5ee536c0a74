#pragma once
// The table of the run-time libraries' entry points: the imaging library and
// the CORBA event library are loaded by file name and every entry is looked
// up by its name. A missing library or export leaves its entries empty; the
// libraries stay loaded until the process ends. The controller form holds one
// table and fills it once at start-up.

#include "ZirivavApi.h"

#include <cstdint>
#include <string>

// The CORBA library's callbacks and entries, for the event link.
using TCorbaEventCallback = void (*)(int16_t typeKey, const char* eventText);
using TinitCorba = int32_t (*)(const char* name, TCorbaEventCallback callback, TCorbaEventCallback callback2);
using TshutdownCorba = int32_t (*)();
using TsubmitEvent = int32_t (*)(int16_t typeKey, const char* eventText);
// initCorba's result when the link's name is held by a live consumer of
// another user or program: the link waits for the name and takes it once
// that consumer has gone.
constexpr int32_t CorbaInitNameHeld = 2;

// One pointer type per imaging entry, named after the entry.
using TP_GetDOHeaderInfoEx = decltype(&P_GetDOHeaderInfoEx);
using TPV_DO2LEAD = decltype(&PV_DO2LEAD);
using TP_GenerateLeadBitmap = decltype(&P_GenerateLeadBitmap);
using TP_ReadWindowParameter = decltype(&P_ReadWindowParameter);
using TP_CreateVoiLutParam = decltype(&P_CreateVoiLutParam);
using TP_DeleteVoiLutParam = decltype(&P_DeleteVoiLutParam);
using TP_DeleteFileFormat = decltype(&P_DeleteFileFormat);
using TP_DeleteImage = decltype(&P_DeleteImage);
using TP_GetDOString = decltype(&P_GetDOString);
using TP_GetDOStringSq = decltype(&P_GetDOStringSq);
using TP_GetDOInt = decltype(&P_GetDOInt);
using TP_GetDOIntSq = decltype(&P_GetDOIntSq);
using TP_GetDOFloat = decltype(&P_GetDOFloat);
using TP_GetDOFloatSq = decltype(&P_GetDOFloatSq);
using TP_GetDOSeq = decltype(&P_GetDOSeq);
using TP_GetDOOffsetEx = decltype(&P_GetDOOffsetEx);
using TP_Density = decltype(&P_Density);
using TP_IsScout = decltype(&P_IsScout);
using TP_AddScanLines = decltype(&P_AddScanLines);
using TP_GetPatOrientation = decltype(&P_GetPatOrientation);
using TInsertScale = decltype(&InsertScale);
using TP_SetDefaultColors = decltype(&P_SetDefaultColors);
using TP_NormalizeColors = decltype(&P_NormalizeColors);
using TP_ChangeCW = decltype(&P_ChangeCW);
using TP_ReadLUT = decltype(&P_ReadLUT);
using TP_SetLUTIndex = decltype(&P_SetLUTIndex);
using TP_GetDOImVrLittleEndian = decltype(&P_GetDOImVrLittleEndian);
using TP_FreeOffisDataset = decltype(&P_FreeOffisDataset);
using TP_MakeSecondaryCapture = decltype(&P_MakeSecondaryCapture);
using TP_GetDoBinary = decltype(&P_GetDoBinary);
using TP_GetDoBinaryLength = decltype(&P_GetDoBinaryLength);
using TP_GetDOPixelKind = decltype(&P_GetDOPixelKind);
using TP_BuildDCMObjectFromBMP = decltype(&P_BuildDCMObjectFromBMP);
using TP_BuildDCMObjectFromBMPSmart = decltype(&P_BuildDCMObjectFromBMPSmart);
using TP_OffisDatasetFromHDO = decltype(&P_OffisDatasetFromHDO);
using TP_GetFrameOffsets = decltype(&P_GetFrameOffsets);

// The table. Entries are empty until resolved.
struct TImagingEntries {
    void* ImagingModule = nullptr;   // null when the imaging library did not load
    void* CorbaModule = nullptr;     // null in disc mode or when the file is missing

    TP_GetDOHeaderInfoEx P_GetDOHeaderInfoEx = nullptr;
    TPV_DO2LEAD PV_DO2LEAD = nullptr;
    TP_GenerateLeadBitmap P_GenerateLeadBitmap = nullptr;
    TP_ReadWindowParameter P_ReadWindowParameter = nullptr;
    TP_CreateVoiLutParam P_CreateVoiLutParam = nullptr;
    TP_DeleteVoiLutParam P_DeleteVoiLutParam = nullptr;
    TP_DeleteFileFormat P_DeleteFileFormat = nullptr;
    TP_DeleteImage P_DeleteImage = nullptr;
    TP_GetDOString P_GetDOString = nullptr;
    TP_GetDOStringSq P_GetDOStringSq = nullptr;
    TP_GetDOInt P_GetDOInt = nullptr;
    TP_GetDOIntSq P_GetDOIntSq = nullptr;
    TP_GetDOFloat P_GetDOFloat = nullptr;
    TP_GetDOFloatSq P_GetDOFloatSq = nullptr;
    TP_GetDOSeq P_GetDOSeq = nullptr;
    TP_GetDOOffsetEx P_GetDOOffsetEx = nullptr;
    TP_Density P_Density = nullptr;
    TP_IsScout P_IsScout = nullptr;
    TP_AddScanLines P_AddScanLines = nullptr;
    TP_GetPatOrientation P_GetPatOrientation = nullptr;
    TInsertScale InsertScale = nullptr;
    TP_SetDefaultColors P_SetDefaultColors = nullptr;
    TP_NormalizeColors P_NormalizeColors = nullptr;
    TP_ChangeCW P_ChangeCW = nullptr;
    TP_ReadLUT P_ReadLUT = nullptr;
    TP_SetLUTIndex P_SetLUTIndex = nullptr;
    TP_GetDOImVrLittleEndian P_GetDOImVrLittleEndian = nullptr;
    TP_FreeOffisDataset P_FreeOffisDataset = nullptr;
    TP_MakeSecondaryCapture P_MakeSecondaryCapture = nullptr;
    TP_GetDoBinary P_GetDoBinary = nullptr;
    TinitCorba initCorba = nullptr;
    TshutdownCorba shutdownCorba = nullptr;
    TsubmitEvent submitEvent = nullptr;
    TP_BuildDCMObjectFromBMP P_BuildDCMObjectFromBMP = nullptr;
    TP_BuildDCMObjectFromBMPSmart P_BuildDCMObjectFromBMPSmart = nullptr;
    TP_OffisDatasetFromHDO P_OffisDatasetFromHDO = nullptr;
    // Not part of the original table: the companion of P_GetDoBinary that
    // gives the length of its value, resolved with it.
    TP_GetDoBinaryLength P_GetDoBinaryLength = nullptr;
    // Not part of the original table: whether an object holds a picture to
    // show, so that an import lists only images as images.
    TP_GetDOPixelKind P_GetDOPixelKind = nullptr;
};

// Loads a run-time library by path (a name without "/" is looked for in the
// program's folder, then as the dynamic loader finds it). Null when it cannot
// be loaded; `error` (when given) receives the loader's text. The library is
// never unloaded.
void* LoadRuntimeLibrary(const std::string& path, std::string* error = nullptr);

// Resolves every entry by name from the two modules (either may be null) in
// the start-up order; a missing export leaves only its own entry empty.
// Returns the number of entries resolved.
int32_t ResolveImagingEntries(TImagingEntries& table, void* imagingModule, void* corbaModule);

// The imaging module's P_GetFrameOffsets, looked up at each use; null when
// the module or the export is missing.
TP_GetFrameOffsets LookupFrameOffsets(void* imagingModule);
