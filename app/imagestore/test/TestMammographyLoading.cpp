// The mammography hanging with its series really loaded: generated
// mammograms of four views with a marker each, a prior study beside them on
// two monitors, studies whose series carry no views, and the full-size modes
// reaching the image alignment.

#include "ItemOpenTestSupport.h"

#include "MammographyMode.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcuid.h>

namespace {

using itemopentest::ItemOpenForm;
using seriestest::MarkerOfObject;

// A generated mammogram of 96 x 64 16-bit pixels: the marker in the first
// pixel, a bright breast against the chest wall of its side and as
// many dark bars across it as `bars`, so a picture tells the views apart.
void WriteMarkedMammo(const std::string& path, const std::string& view, const std::string& side, uint16_t marker,
                      int32_t bars, const std::string& studyUid, const std::string& seriesUid,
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

class MammographyLoading : public ItemOpenForm
{
protected:
    MammographyLoading()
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

TEST_F(MammographyLoading, AStudyWithItsPriorFillsTwoMonitorsByView)
{
    makeMonitors(2, 1920, 1080);
    TElTreeItem* patient = addPatient();
    const std::vector<std::string> views{"RCC", "LCC", "RMLO", "LMLO"};
    TElTreeItem* study = addMarkedStudy(patient, "2.25.510", 10, views);
    TElTreeItem* prior = addMarkedStudy(patient, "2.25.509", 110, views);

    form->ImageLoadHandler(study, nullptr, true);

    EXPECT_EQ(MammographyMode, 7);
    EXPECT_EQ(form->MammographyStudyItem, study);
    for (int32_t m = 0; m < 2; ++m) {
        EXPECT_EQ(MonitorFrames[static_cast<size_t>(m)]->Tag, 3) << m;
        EXPECT_EQ(Shown(m), (std::vector<int32_t>{0, 1, 2, 3})) << m;
    }
    // Monitor 0: prior and current right CC, then the right MLOs; monitor 1
    // the left ones, current first.
    const std::vector<std::vector<uint16_t>> expected{{111, 11, 113, 13}, {12, 112, 14, 114}};
    for (int32_t m = 0; m < 2; ++m) {
        for (int32_t j = 0; j < 4; ++j) {
            SCOPED_TRACE("monitor " + std::to_string(m) + " viewport " + std::to_string(j));
            EXPECT_EQ(markerShown(m, j), expected[static_cast<size_t>(m)][static_cast<size_t>(j)]);
            EXPECT_EQ(V(m, j)->TileLayoutCode, 1);
            EXPECT_EQ(V(m, j)->LastPaintOutcome, TFORM_MAIN::PaintOutcome::Painted);
        }
    }
    EXPECT_TRUE(prior->Expanded());
    for (TElTreeItem* s : {study, prior}) {
        for (int32_t c = 0; c < s->Count(); ++c) {
            TElTreeItem* series = s->Child(c);
            SCOPED_TRACE(series->Text());
            for (uint16_t element = 0x1074; element <= 0x1077; ++element)
                EXPECT_TRUE(has(series, 0x9913, element)) << std::hex << element;
            EXPECT_EQ(text(series, 0x9913, 0x1074), series->Text().substr(1));
            EXPECT_EQ(text(series, 0x9913, 0x1075), series->Text().substr(0, 1));
        }
    }
    savePicture(0, "mammo-monitor0.png");
    savePicture(1, "mammo-monitor1.png");

    // The tree's deletion handler frees the records as the program's does.
    for (auto& r : records)
        (void)r.release();
    for (auto& r : rows)
        (void)r.release();
    tree.OnItemDeletion = [this](TElTree*, TElTreeItem* item) { form->FreeItemData(item); };
    tree.Items().DeleteItem(patient);
    EXPECT_EQ(form->MammographyStudyItem, nullptr);
    EXPECT_EQ(form->CurrentStudyItem, nullptr);
}

TEST_F(MammographyLoading, FullSizeModesReachTheImageAlignment)
{
    makeMonitors(1, 1920, 1080);
    TElTreeItem* study = addMarkedStudy(addPatient(), "2.25.520", 20, {"RCC", "LCC"});
    auto zoomOffset = [this] {
        const int32_t slot = V(0, 0)->SeriesSlot;
        const DataChange* change = slot != NO_SERIES_SLOT ? store.HasDataChange(slot, 1) : nullptr;
        return change != nullptr ? change->ZoomOffset : -1.0;
    };

    form->ImageLoadHandlerMammo(study, nullptr, true, 1, false);
    ASSERT_EQ(markerShown(0, 0), 21);
    EXPECT_EQ(zoomOffset(), 0.0);

    form->ImageLoadHandlerMammo(study, nullptr, true, 5, false);
    ASSERT_EQ(markerShown(0, 0), 21);
    EXPECT_EQ(MammographyMode, 5);
    EXPECT_NE(zoomOffset(), 0.0) << "mode 5 shows the CC views at full size";
    savePicture(0, "mammo-mode5.png");
}

// A study whose series carry no view: its children in tree order into the
// free viewports of monitor 0 in layout 1; a report leaves its viewport to
// the next series.
struct NoViewCase
{
    const char* name;
    int32_t monitors;
    int32_t layoutBefore;
    bool viewportOneHidden;          // viewport 1 of monitor 0 hidden beforehand
    std::vector<int32_t> shown;      // of monitor 0 afterwards
    std::vector<int32_t> placed;     // series (0, 1, 2) in viewports 0, 1
};

std::ostream& operator<<(std::ostream& os, const NoViewCase& c) { return os << c.name; }

class MammographyWithoutViews : public MammographyLoading, public ::testing::WithParamInterface<NoViewCase>
{
};

TEST_P(MammographyWithoutViews, SeriesGoInTreeOrderIntoMonitorZero)
{
    const NoViewCase& c = GetParam();
    makeMonitors(c.monitors, 1920, 1080);
    form->SetLayoutOnMonitors(c.layoutBefore, -1);
    if (c.viewportOneHidden)
        V(0, 1)->Hide();
    TElTreeItem* study = addLocalStudy(addPatient(), "MG", "2.25.77");
    dataOf(study)->SetMammo(1);
    std::vector<TElTreeItem*> series;
    series.push_back(addCtSeries(study, 1, "A"));
    TElTreeItem* report = tree.Items().AddChild(study, "Befund");
    newRecord(report, newRow(), false)->SetReport(1);
    series.push_back(addCtSeries(study, 1, "B"));
    series.push_back(addCtSeries(study, 1, "C"));

    form->ImageLoadHandlerMammo(study, nullptr, true, 0, true);

    EXPECT_EQ(MonitorFrames[0]->Tag, 1);
    EXPECT_EQ(Shown(0), c.shown);
    std::vector<int32_t> placed;
    for (int32_t j : Showing(0)) {
        TElTreeItem* item = shownItem(0, j);
        placed.push_back(static_cast<int32_t>(std::find(series.begin(), series.end(), item) - series.begin()));
    }
    EXPECT_EQ(placed, c.placed);
    if (c.monitors > 1) {
        EXPECT_TRUE(Showing(1).empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Monitors, MammographyWithoutViews,
    ::testing::Values(NoViewCase{"OneMonitorIsLaidOutAnew", 1, 3, false, {0, 1}, {0, 1}},
                      // One monitor already in layout 1 is not laid out again.
                      NoViewCase{"OneMonitorKeepsItsLayout", 1, 1, true, {0}, {0}},
                      NoViewCase{"TwoMonitorsAreLaidOutAgain", 2, 1, true, {0, 1}, {0, 1}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
