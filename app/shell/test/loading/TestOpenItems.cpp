// Opening single series, reports and documents; the presentation states of
// a study; the names of the report copies; the dispatch's log lines.

#include "ItemOpenTestSupport.h"
#include "MonitorLayoutEngines.h"

#include "QVLog.h"
#include "ReportTempFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using itemopentest::ItemOpenForm;
using seriestest::MarkerOfObject;
using seriestest::SliceMarker;

// The log while it lives; contains() looks for a text in any line.
class LogCapture : public devodirtest::LogCapture
{
public:
    bool contains(const std::string& text) { return count(text) > 0; }
};

// The tests hand ImageLoadHandler one tree item and read the result from what the fixture
// recorded: reportViews for reports and documents, viewportStates and the store for image series,
// and the flags on the item's own record.
class OpenItems : public ItemOpenForm
{
protected:
    // The counter is a global that outlives a test. Its value is kept before it is set to 0; the
    // other way round the kept value would be the 0. The tests that expect SRDataset1.dcm depend
    // on this start.
    OpenItems() { saved.keep(ReportTempFileCounter); ReportTempFileCounter = 0; }

    // A document row (SR or PDF) of the study with one local file.
    TElTreeItem* addDocument(TElTreeItem* study, const std::string& file, bool sr, const std::string& description)
    {
        TElTreeItem* item = addSeries(study, {file}, sr ? "SR" : "DOC", description);
        TItemData* data = dataOf(item);
        // A document row carries the series flag and exactly one of the SR and PDF flags. That
        // flag decides below whether the path of the copy arrives in the sr or in the pdf field of
        // reportViews.
        data->SetSeries(1);
        if (sr)
            data->SetSR(1);
        else
            data->SetPDF(1);
        data->SetSeriesDescription(description);
        return item;
    }

    // This only builds the path of the work folder inside the test's own folder. A test that needs
    // the folder, or a link in its place, beforehand creates it itself.
    std::string devodirTemp() const { return folder.path() + "/Devodir"; }
};

TEST_F(OpenItems, DispatchLogsAndIgnoresItemsWithoutRecord)
{
    makeMonitors(1);
    LogCapture log;
    TElTreeItem* bare = tree.Items().AddChild(nullptr, "ohne Daten");
    form->ImageLoadHandler(bare, nullptr, true);
    form->ImageLoadHandler(nullptr, nullptr, true);
    // An item without a record and a null item both reach the first log line and stop there, so
    // the two calls count as 2.
    EXPECT_EQ(log.count("ImageLoadHandler called"), 2u);
    // This check has to stand before the patient is opened below, since the same capture collects
    // the lines of the whole test.
    EXPECT_FALSE(log.contains("patient called"));

    TElTreeItem* patient = addPatient();
    TElTreeItem* study = addLocalStudy(patient, "CT");
    TElTreeItem* series = addCtSeries(study, 1);
    form->ImageLoadHandler(series, V(0, 0), true);
    EXPECT_TRUE(log.contains("ImageLoadHandler series called"));
    form->ImageLoadHandler(patient, nullptr, true);
    EXPECT_TRUE(log.contains("ImageLoadHandler patient called"));
    // The study item was never passed to the handler here, so this line shows that opening a
    // patient goes on to its study.
    EXPECT_TRUE(log.contains("ImageLoadHandler study called"));
}

TEST_F(OpenItems, SeriesGoesIntoTheTargetAndShowsItsFirstImage)
{
    makeMonitors(1);
    // Layout 3 gives four viewports, numbered 0 to 3, so viewport 2 exists as a target.
    form->Layouts->SetMonitorLayout(0, 3);
    TElTreeItem* study = addLocalStudy(addPatient(), "CT");
    TElTreeItem* first = addCtSeries(study, 3);
    TElTreeItem* second = addCtSeries(study, 2);

    form->ImageLoadHandler(first, V(0, 2), true);
    TFORM_MAIN* viewer = V(0, 2);
    const int32_t slot = viewer->SeriesSlot;
    ASSERT_EQ(slot, 0);
    EXPECT_EQ(shownItem(0, 2), first);
    // Images are numbered from 1 within a slot. The marker ties the stored object to slice 1 of
    // the generated series, which a bare check for an object would not do.
    EXPECT_EQ(MarkerOfObject(store.PeekHDO(slot, 1)), SliceMarker(1));
    EXPECT_FALSE(viewer->Loading);
    EXPECT_EQ(viewer->LastPaintOutcome, TFORM_MAIN::PaintOutcome::Painted);
    // The first number is the viewport's counted from 1, so viewport 2 gives 3. The second is 0
    // here and 1 after the next opening, whose series has HangingPlaced set.
    EXPECT_EQ(viewportStates.back(), std::make_pair(3, 0));

    // A viewer that shows a series keeps its slot for the next one.
    dataOf(second)->HangingPlaced = 1;
    form->ImageLoadHandler(second, viewer, true);
    EXPECT_EQ(viewer->SeriesSlot, slot);
    EXPECT_EQ(shownItem(0, 2), second);
    // The slot's old content is replaced and not added to: 2 images, where three old ones and two
    // new ones would make 5.
    EXPECT_EQ(store.HasSerieBilder(slot)->ImageCount, 2);
    EXPECT_EQ(viewportStates.back(), std::make_pair(3, 1));
    // Slot 2 is the next even slot, the one a second series would take if the viewer had not kept
    // its own.
    EXPECT_FALSE(form->IsSeriesLoaded(2));
}

TEST_F(OpenItems, WithoutTargetTheSelectedViewportTakesTheSeries)
{
    makeMonitors(1);
    form->Layouts->SetMonitorLayout(0, 3);
    // The selection has to be made before the opening, because the handler gets no target and
    // falls back on the selected viewport.
    form->ViewerGrid->SelectViewport(V(0, 1), nullptr, false, false);
    TElTreeItem* series = addCtSeries(addLocalStudy(addPatient(), "CT"), 1);
    form->ImageLoadHandler(series, nullptr, true);
    EXPECT_EQ(shownItem(0, 1), series);
    EXPECT_EQ(LastActiveSeries, V(0, 1)->SeriesSlot);
}

TEST_F(OpenItems, ServerSeriesWithTheFlagClearIsOnlyRequested)
{
    makeMonitors(1);
    form->Layouts->SetMonitorLayout(0, 3);
    TElTreeItem* study = addStudy(addPatient(), "2.25.4242", true);
    TElTreeItem* series = addSeries(study, {"srv/IMG1", "srv/IMG2"}, "CT");
    // With the last argument false the handler comes back without the images: the slot already has
    // its two image records, but only the first image has been asked for.
    form->ImageLoadHandler(series, V(0, 0), false);
    const int32_t slot = V(0, 0)->SeriesSlot;
    ASSERT_NE(slot, NO_SERIES_SLOT);
    EXPECT_EQ(store.HasSerieBilder(slot)->ImageCount, 2);
    // The first image was requested and none arrived: nothing to show yet.
    ASSERT_EQ(archive.control.added.size(), 1u);
    // A reverse search that starts at 0 can match at position 0 only, so this tests that the
    // request begins with the path and leaves open what follows it.
    EXPECT_EQ(archive.control.added.front().rfind("srv/IMG1", 0), 0u);
    EXPECT_EQ(store.PeekHDO(slot, 1), nullptr);
    // Loading stays set after the handler has returned, because the first image is still
    // outstanding.
    EXPECT_TRUE(V(0, 0)->Loading);
}

TEST_F(OpenItems, EmptySeriesIsMarkedAndGetsNoViewport)
{
    makeMonitors(1);
    form->Layouts->SetMonitorLayout(0, 3);
    TElTreeItem* series = addEmptySeries(addLocalStudy(addPatient(), "CT"), "CT");
    // The check mark is set first so that its removal by the handler can be seen.
    series->SetChecked(true);
    form->ImageLoadHandler(series, V(0, 0), true);
    EXPECT_TRUE(dataOf(series)->IsEmpty());
    EXPECT_FALSE(series->Checked());
    EXPECT_EQ(V(0, 0)->SeriesSlot, NO_SERIES_SLOT);
}

TEST_F(OpenItems, ReportWithoutBodyIsQueriedAndReplaced)
{
    makeMonitors(1);
    TElTreeItem* study = addLocalStudy(addPatient(), "OT");
    TElTreeItem* report = tree.Items().AddChild(study, "Befund");
    // The row has no text under (9913,1021), where the answer below carries the body. A report
    // that has this text is shown without a query.
    newRecord(report, newRow(), false)->SetReport(1);
    auto* answer = new QVDicomDataset();   // the record takes it
    seriestest::putText(*answer, 0x9913, 0x1021, "Befund vom Server");
    reportAnswer = answer;
    // The pointer has to be read before the handler runs, since afterwards the item's record
    // points to the answer.
    IQVDataset* old = rowOf(report);
    // The old row is deleted by the handler: the fixture lets go of it.
    for (auto& r : rows)
        if (r.get() == old)
            (void)r.release();

    form->ImageLoadHandler(report, nullptr, true);

    EXPECT_TRUE(called("queryIODSingleReport"));
    // The pointers are compared, not the contents: the record and the viewer must both work on the
    // very object the query returned.
    EXPECT_EQ(rowOf(report), answer);
    ASSERT_EQ(reportViews.size(), 1u);
    EXPECT_EQ(reportViews[0].dataset, answer);
    EXPECT_TRUE(dataOf(report)->IsLoaded());
    // The list becomes the owner of the answer, as it was of the old row until the release above.
    rows.emplace_back(answer);
}

TEST_F(OpenItems, StructuredReportOpensAByteEqualCopyInZipMode)
{
    const std::string source = devodirtest::pydicomFile("test-SR.dcm").string();
    ASSERT_TRUE(std::filesystem::exists(source)) << "python3-pydicom is needed";
    makeMonitors(1);
    TElTreeItem* study = addLocalStudy(addPatient(), "SR");
    // This description goes with zip mode below, while the PDF row described as "Befund" is shown
    // without it.
    TElTreeItem* sr = addDocument(study, source, true, "ZirivavZIPReport");

    form->ImageLoadHandler(sr, nullptr, true);

    ASSERT_EQ(reportViews.size(), 1u);
    const std::string copy = reportViews[0].sr;
    // The counter starts at 0 in each test, so the first copy carries the number 1.
    EXPECT_EQ(copy, devodirTemp() + "/SRDataset1.dcm");
    EXPECT_EQ(reportViews[0].pdf, "");
    EXPECT_EQ(reportViews[0].dataset, nullptr);
    EXPECT_TRUE(reportViews[0].zip);
    EXPECT_EQ(devodirtest::readFile(copy), devodirtest::readFile(source));
    // st_mode also holds the file type, so the mask 0777 leaves just the permission bits: 0600 for
    // the copy and 0700 for its folder, access for the owner alone in both cases.
    struct stat st {};
    ASSERT_EQ(::stat(copy.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(devodirTemp().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_TRUE(dataOf(sr)->IsLoaded());
}

TEST_F(OpenItems, PdfRowPassesItsCopyAsThePdf)
{
    makeMonitors(1);
    const std::string source = folder.file("doc.pdf");
    // The stream is a temporary, so the file is written and closed at the end of this statement,
    // before the handler copies it.
    std::ofstream(source) << "%PDF-1.4 Befund";
    TElTreeItem* study = addLocalStudy(addPatient(), "DOC");
    TElTreeItem* pdf = addDocument(study, source, false, "Befund");

    form->ImageLoadHandler(pdf, nullptr, true);

    ASSERT_EQ(reportViews.size(), 1u);
    EXPECT_EQ(reportViews[0].sr, "");
    // A PDF copy gets the ending .dcm as well; the field in which the path arrives tells its kind,
    // not the name.
    EXPECT_EQ(reportViews[0].pdf, devodirTemp() + "/SRDataset1.dcm");
    EXPECT_FALSE(reportViews[0].zip);
    EXPECT_EQ(devodirtest::readFile(reportViews[0].pdf), "%PDF-1.4 Befund");
}

TEST_F(OpenItems, EmptyDocumentIsMarkedEmptyAndUnchecked)
{
    makeMonitors(1);
    TElTreeItem* study = addLocalStudy(addPatient(), "SR");
    TElTreeItem* sr = addSeries(study, {}, "SR", "leer");
    // The SR flag makes this a document without a file, so it has to end before a copy is made or
    // a viewer opened.
    dataOf(sr)->SetSR(1);
    form->ImageLoadHandler(sr, nullptr, true);
    EXPECT_TRUE(dataOf(sr)->IsEmpty());
    EXPECT_FALSE(sr->Checked());
    EXPECT_TRUE(reportViews.empty());
    EXPECT_FALSE(dataOf(sr)->IsLoaded());
}

TEST_F(OpenItems, UnwritableFolderGivesAnErrorAndNoViewer)
{
    makeMonitors(1);
    const std::string source = folder.file("doc.pdf");
    std::ofstream(source) << "%PDF-1.4";
    TElTreeItem* pdf = addDocument(addLocalStudy(addPatient(), "DOC"), source, false, "Befund");
    // A link where the work folder belongs is refused.
    std::filesystem::create_directory(folder.path() + "/elsewhere");
    // The link leads to a real, writable folder, so a copy could succeed through it. The failure
    // below therefore comes from the refusal of the link itself.
    std::filesystem::create_directory_symlink(folder.path() + "/elsewhere", devodirTemp());
    LogCapture log;

    form->ImageLoadHandler(pdf, nullptr, true);

    EXPECT_TRUE(reportViews.empty());
    EXPECT_FALSE(dataOf(pdf)->IsLoaded());
    EXPECT_TRUE(log.contains("is refused"));
    EXPECT_TRUE(log.contains("not shown"));
    // The refusal has to come before the copying: nothing may have been written through the link.
    EXPECT_TRUE(std::filesystem::is_empty(folder.path() + "/elsewhere"));
}

TEST_F(OpenItems, ArchiveDocumentWaitEndsAtTheTimeLimit)
{
    makeMonitors(1);
    // Nothing answers the first request, so the handler waits for the full limit; 300 ms keeps the
    // test short.
    form->Loader->ArchiveWaitLimitMs = 300;
    TElTreeItem* study = addStudy(addPatient(), "2.25.4242", true);
    TElTreeItem* pdf = addSeries(study, {"srv/DOC1"}, "DOC", "Befund");
    dataOf(pdf)->SetPDF(1);
    LogCapture log;

    form->ImageLoadHandler(pdf, nullptr, true);

    EXPECT_TRUE(log.contains("no answer of the archive for srv/DOC1"));
    EXPECT_TRUE(reportViews.empty());
    // The failed opening must not mark the item as loaded. The same item is opened again below and
    // then succeeds.
    EXPECT_FALSE(dataOf(pdf)->IsLoaded());

    // With the answer there, the copy holds the archive's bytes.
    answer("srv/DOC1", studytree::BlockOf("%PDF-1.4 vom Archiv"));
    form->ImageLoadHandler(pdf, nullptr, true);
    ASSERT_EQ(reportViews.size(), 1u);
    EXPECT_EQ(devodirtest::readFile(reportViews[0].pdf), "%PDF-1.4 vom Archiv");
}

TEST_F(OpenItems, ReportTempNamesSkipTakenNumbers)
{
    std::filesystem::create_directory(devodirTemp());
    // Number 2 is taken on disk before the first name is asked for. The first call gives 1; the
    // second finds 2 in use and moves on to 3.
    std::ofstream(devodirTemp() + "/SRDataset2.dcm") << "x";
    LogCapture log;
    EXPECT_EQ(MakeReportTempFileName("dcm"), devodirTemp() + "/SRDataset1.dcm");
    EXPECT_EQ(MakeReportTempFileName("dcm"), devodirTemp() + "/SRDataset3.dcm");
    EXPECT_TRUE(log.contains("Filename for SR Dataset: " + devodirTemp() + "/SRDataset3.dcm"));
    // From this value on no name is given. The second call shows that the numbering stays at its
    // end and does not start again with SRDataset1.
    ReportTempFileCounter = 65534;
    EXPECT_EQ(MakeReportTempFileName("dcm"), "");
    EXPECT_EQ(MakeReportTempFileName("dcm"), "");
}

TEST_F(OpenItems, PresentationStatesOnlyOfTheSameStudy)
{
    TElTreeItem* patient = addPatient();
    TElTreeItem* study = addStudy(patient, "2.25.1", false);
    TElTreeItem* image = addSeries(study, {}, "CT");
    // The image's own row is given the Study Instance UID (0020,000D) of its study, the value that
    // both copies of the study share and the third study lacks.
    seriestest::putText(*rowOf(image), 0x0020, 0x000D, "2.25.1");
    TElTreeItem* pr = addSeries(study, {}, "PR");
    addSeries(study, {}, "SR");
    // The same study again under the patient (another server's copy), and
    // another study.
    TElTreeItem* again = addStudy(patient, "2.25.1", false);
    // The modality is written in lower case here and is still expected in the result, so the
    // comparison must ignore case.
    TElTreeItem* prAgain = addSeries(again, {}, "pr");
    TElTreeItem* other = addStudy(patient, "2.25.2", false);
    addSeries(other, {}, "PR");

    form->FetchStudyPresentationStates(image);

    // The order is that of the tree: the state beside the image first, then the one of the second
    // copy. The SR series and the other study's state are left out.
    EXPECT_EQ(fetchedSeries, (std::vector<TElTreeItem*>{pr, prAgain}));
}

TEST_F(OpenItems, ScoutOfTheStudyAndLayoutOnMonitors)
{
    TElTreeItem* study = addLocalStudy(addPatient(), "CT");
    TElTreeItem* a = addEmptySeries(study, "CT");
    TElTreeItem* b = addEmptySeries(study, "CT");
    EXPECT_EQ(form->FindScoutSeriesItem(b), nullptr);
    EXPECT_EQ(form->FindScoutSeriesItem(nullptr), nullptr);
    // The image range flag is what makes a series the scout. Before it is set the search finds
    // nothing, and afterwards it finds b although it starts from a.
    dataOf(b)->SetHasImageRange(1);
    EXPECT_EQ(form->FindScoutSeriesItem(a), b);

    makeMonitors(3);
    ForceLayout = true;
    // Monitor -1 stands for all monitors: the three of them take layout 3 with its four viewports.
    form->SetLayoutOnMonitors(3, -1);
    EXPECT_FALSE(ForceLayout);
    for (int32_t m = 0; m < 3; ++m)
        EXPECT_EQ(Shown(m), (std::vector<int32_t>{0, 1, 2, 3})) << m;
    ForceLayout = true;
    // Monitor 5 does not exist, so no layout changes, yet ForceLayout is cleared all the same.
    form->SetLayoutOnMonitors(0, 5);
    EXPECT_FALSE(ForceLayout);
    for (int32_t m = 0; m < 3; ++m)
        EXPECT_EQ(Shown(m), (std::vector<int32_t>{0, 1, 2, 3})) << m;
    // With ForceLayout already false a single monitor still takes its layout: monitor 1 drops to
    // one viewport and monitor 0 keeps four.
    form->SetLayoutOnMonitors(0, 1);
    EXPECT_EQ(Shown(1), (std::vector<int32_t>{0}));
    EXPECT_EQ(Shown(0), (std::vector<int32_t>{0, 1, 2, 3}));
}

TEST_F(OpenItems, MammographyStudyHandsOverWithItsMode)
{
    makeMonitors(1);
    TElTreeItem* patient = addPatient();
    TElTreeItem* current = addLocalStudy(patient, "MG", "2.25.10");
    dataOf(current)->SetMammo(1);
    form->ImageLoadHandler(current, nullptr, true);
    MammoNoOverview = true;
    form->ImageLoadHandler(current, nullptr, true);

    // A prior marked under another patient is not used.
    TElTreeItem* stranger = addPatient();
    TElTreeItem* foreign = addLocalStudy(stranger, "MG", "2.25.99");
    dataOf(foreign)->SetMammo(1);
    dataOf(foreign)->SetPriorStudy(1);
    form->ImageLoadHandler(current, nullptr, true);

    // A prior under the same patient is.
    TElTreeItem* prior = addLocalStudy(patient, "MG", "2.25.11");
    dataOf(prior)->SetMammo(1);
    form->ImageLoadHandler(current, nullptr, true);

    // Each opening of the current study adds one mode: 0 at first, 1 once MammoNoOverview is set,
    // still 1 with a marked study under another patient, and 7 as soon as the same patient has a
    // second mammography study.
    EXPECT_EQ(mammoModes, (std::vector<int32_t>{0, 1, 1, 7}));
    EXPECT_TRUE(mammoAutomatic);
    // The study is handed over instead of being opened here, so no viewport may hold a series.
    EXPECT_TRUE(Showing(0).empty());
}

} // namespace
