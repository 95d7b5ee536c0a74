#pragma once
// Helpers of the tests of the mammography hanging with its series really
// loaded: generated mammograms of the four views, each with a marker, in
// local mammography studies, the loading settings in a known state (given
// back afterwards) and what a viewer shows.

#include "ItemOpenTestSupport.h"

#include "MammographyMode.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcuid.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace mammotest {

using itemopentest::ItemOpenForm;
using seriestest::MarkerOfObject;

// A generated mammogram of 96 x 64 16-bit pixels: the marker in the first
// pixel, a bright breast against the chest wall of its side and as
// many dark bars across it as `bars`, so a picture tells the views apart.
inline void WriteMarkedMammo(const std::string& path, const std::string& view, const std::string& side,
                             uint16_t marker, int32_t bars, const std::string& studyUid, const std::string& seriesUid,
                             const std::string& sopUid)
{
    constexpr int32_t Rows = 96;
    constexpr int32_t Columns = 64;
    DcmFileFormat file;
    DcmDataset* d = file.getDataset();
    d->putAndInsertString(DCM_SOPClassUID, UID_DigitalMammographyXRayImageStorageForPresentation);
    d->putAndInsertString(DCM_SOPInstanceUID, sopUid.c_str());
    d->putAndInsertString(DCM_StudyInstanceUID, studyUid.c_str());
    d->putAndInsertString(DCM_SeriesInstanceUID, seriesUid.c_str());
    d->putAndInsertString(DCM_Modality, "MG");
    d->putAndInsertString(DCM_PatientName, "Mammo^Hanging");
    d->putAndInsertString(DCM_ViewPosition, view.c_str());
    d->putAndInsertString(DCM_ImageLaterality, side.c_str());
    d->putAndInsertString(DCM_SeriesNumber, std::to_string(marker).c_str());
    d->putAndInsertString(DCM_InstanceNumber, "1");
    d->putAndInsertString(DCM_PhotometricInterpretation, "MONOCHROME2");
    d->putAndInsertUint16(DCM_SamplesPerPixel, 1);
    d->putAndInsertUint16(DCM_Rows, Rows);
    d->putAndInsertUint16(DCM_Columns, Columns);
    d->putAndInsertUint16(DCM_BitsAllocated, 16);
    d->putAndInsertUint16(DCM_BitsStored, 12);
    d->putAndInsertUint16(DCM_HighBit, 11);
    d->putAndInsertUint16(DCM_PixelRepresentation, 0);
    d->putAndInsertString(DCM_WindowCenter, "2048");
    d->putAndInsertString(DCM_WindowWidth, "4096");
    std::vector<Uint16> pixels(static_cast<size_t>(Rows * Columns), 0);
    for (int32_t y = 0; y < Rows; ++y) {
        for (int32_t x = 0; x < Columns; ++x) {
            // Distance from the chest wall: the right edge of the picture
            // for a right breast, the left edge for a left one.
            const int32_t fromWall = side == "R" ? Columns - 1 - x : x;
            const int32_t dy = y - Rows / 2;
            const bool breast = fromWall * fromWall * 4 + dy * dy * 1 < Rows * Rows / 2;
            const bool bar = (y / 6) % 2 == 1 && y / 12 < bars && fromWall < Columns / 2;
            pixels[static_cast<size_t>(y * Columns + x)] = breast ? (bar ? 600 : 3500) : 0;
        }
    }
    pixels[0] = marker;
    d->putAndInsertUint16Array(DCM_PixelData, pixels.data(), static_cast<unsigned long>(pixels.size()));
    ASSERT_TRUE(file.saveFile(path.c_str(), EXS_LittleEndianExplicit).good()) << path;
}

class MammographyForm : public ItemOpenForm
{
protected:
    MammographyForm()
    {
        saved.keep(MammoLoadOld);
        saved.keep(MammoLoadLandscape);
        saved.keep(MammoLoadSameLandscape);
        saved.keep(MammoSwapCCMLO);
        saved.keep(MammographyMode);
        MammoLoadOld = true;
        MammoNoOverview = false;
        MammoLoadLandscape = false;
        MammoLoadSameLandscape = false;
        MammoSwapCCMLO = false;
        form->OpenCalls.ImageLoadHandlerMammo = nullptr;
        form->OpenCalls.LeftAltKeyState = [] { return uint16_t{0}; };
        form->NavigatorTreeCall = [this] { return &tree; };
    }

    // A local mammography study of the views ("RCC" ...), each one series
    // of one image whose marker is markerBase + the view's number (1 to 4).
    TElTreeItem* addMarkedStudy(TElTreeItem* patient, const std::string& studyUid, uint16_t markerBase,
                                const std::vector<std::string>& views)
    {
        TElTreeItem* study = addLocalStudy(patient, "MG", studyUid);
        dataOf(study)->SetMammo(1);
        for (const std::string& name : views) {
            const int32_t number = ViewNumber(name);
            const std::string seriesUid = studyUid + "." + std::to_string(number);
            const std::string path = folder.file("M" + studyUid + "_" + name + ".dcm");
            WriteMarkedMammo(path, name.substr(1), name.substr(0, 1), static_cast<uint16_t>(markerBase + number),
                             number + (markerBase > 100 ? 4 : 0), studyUid, seriesUid, seriesUid + ".1");
            TElTreeItem* series = addSeries(study, {path}, "MG", name);
            dataOf(series)->SetMammo(1);
            seriestest::putText(*rowOf(series), 0x0020, 0x000D, studyUid);
        }
        return study;
    }

    static int32_t ViewNumber(const std::string& name)
    {
        const std::vector<std::string> order{"RCC", "LCC", "RMLO", "LMLO"};
        return static_cast<int32_t>(std::find(order.begin(), order.end(), name) - order.begin()) + 1;
    }

    // The marker of the first image a viewer shows; 0 when none.
    uint16_t markerShown(int32_t monitor, int32_t j)
    {
        const int32_t slot = V(monitor, j)->SeriesSlot;
        return slot == NO_SERIES_SLOT ? 0 : MarkerOfObject(store.PeekHDO(slot, 1));
    }

    void savePicture(int32_t monitor, const std::string& name)
    {
        const QImage picture = MonitorFrames[static_cast<size_t>(monitor)]->grab().toImage();
        EXPECT_TRUE(picture.save(QString::fromStdString(folder.file(name))));
        if (const char* keep = std::getenv("DEVODIR_KEEP_PICTURES"))
            picture.save(QString::fromStdString(std::string(keep) + "/" + name));
    }
};

} // namespace mammotest
