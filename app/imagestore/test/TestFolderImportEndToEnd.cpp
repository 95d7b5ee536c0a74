// The folder import from the command line to the viewers: a folder of two
// generated CT series, and a copy of the demo study, are scanned into the
// navigation window's downloads page and their study opens in real viewer
// windows.

#include "ItemOpenTestSupport.h"

#include "DemoStudy.h"
#include "QVLanguage.h"
#include "StudyMarkerPicture.h"
#include "TElPageControl.h"
#include "TNavigationForm.h"
#include "TOpticalDriveData.h"
#include "TfrmScan.h"

#include <QImage>

#include <filesystem>
#include <optional>

namespace {

namespace fs = std::filesystem;
using seriestest::MarkerOfObject;
using seriestest::SliceMarker;

class FolderImportEndToEnd : public itemopentest::ItemOpenForm
{
protected:
    FolderImportEndToEnd()
    {
        saved.keep(UseDatabase);
        saved.keep(ImportFolder);
        saved.keep(FindBestThumb);
        UseDatabase = false;
        savedTexts = std::move(TextTable);
        TextTable = std::make_unique<QVLanguage>("Deutsch",
                                                 (devodirtest::dataFolder() / "program" / "qvlanguage.dat").string());
        scan = std::make_unique<TfrmScan>(nullptr);
        scan->ProcessMessagesCall = [] {};
        frmScan = scan.get();
        window = std::make_unique<TNavigationForm>(nullptr);
        NavigationForm = window.get();
    }
    ~FolderImportEndToEnd() override
    {
        NavigationForm = nullptr;
        window.reset();
        frmScan = nullptr;
        scan.reset();
        TextTable = std::move(savedTexts);
    }

    // Two series of the same number (as the generator writes them), three
    // slices each, in a folder of their own.
    std::string writeStudy()
    {
        const std::string study = folder.path() + "/study";
        fs::create_directories(study);
        for (int s = 1; s <= 2; ++s)
            for (int k = 1; k <= 3; ++k)
                seriestest::WriteCtSlice(study + "/S" + std::to_string(s) + "_" + std::to_string(k), k, 32, 32,
                                         "2.25.88." + std::to_string(s), "2.25.88");
        return study;
    }

    std::unique_ptr<QVLanguage> savedTexts;
    std::unique_ptr<TfrmScan> scan;
    std::unique_ptr<TNavigationForm> window;
};

TEST_F(FolderImportEndToEnd, AScannedFolderOpensItsStudyInTheViewers)
{
    makeMonitors(1);
    const std::string study = writeStudy();
    ImportFolder = study;

    EXPECT_EQ(form->ScanImportFolder(), 0);

    // Both series in the downloads page, the index and the thumbnails beside them.
    TElTree& downloads = *window->ElTree4;
    ASSERT_EQ(downloads.Items().RootCount(), 1);
    EXPECT_TRUE(fs::exists(study + "/content.inv"));
    EXPECT_TRUE(fs::exists(study + "/Thumb/S1_1.bmp"));
    EXPECT_EQ(Shown(0), (std::vector<int32_t>{0, 1, 2, 3}));
    EXPECT_EQ(Showing(0), (std::vector<int32_t>{0, 1}));
    for (int32_t j = 0; j < 2; ++j) {
        SCOPED_TRACE("viewport " + std::to_string(j));
        TFORM_MAIN* viewer = V(0, j);
        ASSERT_NE(viewer->SeriesSlot, NO_SERIES_SLOT);
        EXPECT_EQ(store.HasSerieBilder(viewer->SeriesSlot)->ImageCount, 3);
        EXPECT_EQ(MarkerOfObject(store.PeekHDO(viewer->SeriesSlot, 1)), SliceMarker(1));
        EXPECT_EQ(viewer->LastPaintOutcome, TFORM_MAIN::PaintOutcome::Painted);
    }
    EXPECT_EQ(LastInsertedSeriesItem, nullptr);
    if (const char* keep = std::getenv("DEVODIR_KEEP_PICTURES"))
        MonitorFrames[0]->grab().save(QString::fromStdString(std::string(keep) + "/folder-import.png"));
}

TEST_F(FolderImportEndToEnd, TheDemoStudyShowsItsFourSeriesInTheFourViewports)
{
    makeMonitors(1, 1920, 1080);
    const std::string study = folder.path() + "/demo";
    std::string error;
    ASSERT_TRUE(ctstudy::WriteDemoStudy(study, error)) << error;
    ImportFolder = study;

    EXPECT_EQ(form->ScanImportFolder(), 0);

    // One patient with one study of four series in the downloads page.
    TElTree& downloads = *window->ElTree4;
    ASSERT_EQ(downloads.Items().RootCount(), 1);
    TElTreeItem* patient = downloads.Items().RootItem(0);
    // A scan row's caption is family and given name with a blank between.
    EXPECT_EQ(form->GetPatientText(dataOf(patient)), "PHANTOM \xC3\x9C" "BUNG");
    ASSERT_EQ(patient->Count(), 1);
    EXPECT_EQ(patient->GetFirstChild()->Count(), ctstudy::DemoSeriesCount);
    // Each series item is marked loaded (the navigator draws its eye).
    for (TElTreeItem* series = patient->GetFirstChild()->GetFirstChild(); series != nullptr;
         series = series->GetNextSibling())
        EXPECT_EQ(dataOf(series)->IsLoaded(), 1) << series->Index();
    EXPECT_EQ(Showing(0), (std::vector<int32_t>{0, 1, 2, 3}));

    // Each viewer, as painted, shows the first image of its series.
    TMonitorFormular* frame = MonitorFrames[0];
    const QImage picture = frame->grab().toImage();
    if (const char* keep = std::getenv("DEVODIR_KEEP_PICTURES"))
        picture.save(QString::fromStdString(std::string(keep) + "/demo-import.png"));
    for (int32_t j = 0; j < 4; ++j) {
        SCOPED_TRACE("viewport " + std::to_string(j));
        TFORM_MAIN* viewer = V(0, j);
        EXPECT_EQ(viewer->LastPaintOutcome, TFORM_MAIN::PaintOutcome::Painted);
        const QRect area(viewer->mapTo(frame, QPoint(0, 0)), viewer->size());
        const std::optional<ctstudy::StudyMarker> marker = ctstudy::FindStudyMarker(picture, area);
        ASSERT_TRUE(marker.has_value());
        EXPECT_EQ(*marker, (ctstudy::StudyMarker{j + 1, 1}));
    }
}

TEST_F(FolderImportEndToEnd, NothingOpensWhileAViewerShowsASeries)
{
    makeMonitors(1);
    TElTreeItem* patient = addPatient();
    TElTreeItem* shown = addCtSeries(addLocalStudy(patient, "CT"), 2);
    form->ImageLoadHandler(shown->Parent(), nullptr, true);
    ASSERT_NE(V(0, 0)->SeriesSlot, NO_SERIES_SLOT);
    const int32_t before = V(0, 0)->SeriesSlot;
    ImportFolder = writeStudy();

    EXPECT_EQ(form->ScanImportFolder(), 0);

    EXPECT_EQ(window->ElTree4->Items().RootCount(), 1);
    EXPECT_EQ(Showing(0), (std::vector<int32_t>{0}));
    EXPECT_EQ(V(0, 0)->SeriesSlot, before);
    EXPECT_EQ(LastInsertedSeriesItem, nullptr);
}

} // namespace
