// A study of three generated CT series on the real image server, opened into
// real viewer windows through the whole road: from the patient tree with the
// study's image pre-query, and from a worklist entry. Each series shows its
// own slices in order (the marker each slice carries in its pixels), and
// the worklist page beside the opened study is kept as a picture
// (worklist-opened-<platform>.png in <build>/screenshots; run under the
// offscreen platform and under Xvfb). A multi-frame image whose frames lie
// in several fragments each shows every frame it carries, each frame's bytes
// asked of the server alone.

#include "ServerStudyTestSupport.h"

#include "../../shell/test/loading/SeriesTestSupport.h"
#include "../../viewer/test/BitmapsTestSupport.h"
#include "../../viewer/test/MultiFrameSourceSupport.h"

#include "CtSliceWriter.h"
#include "QVTextHelpers.h"
#include "ReportQueryCalls.h"
#include "ReviewPictures.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPainter>

#include <set>

#include <dcmtk/dcmdata/dctk.h>

namespace {

constexpr const char* EndToEndStudy = "2.25.880";
constexpr int32_t EndToEndSlices = 3;

std::string endToEndSeries(int32_t s)
{
    return std::string(EndToEndStudy) + "." + std::to_string(s);
}

class ServerStudyEndToEnd : public serverstudy::ServerStudy
{
protected:
    // The server over three CT series of three slices each (written out of
    // order), the imaging library and the monitor.
    void prepare()
    {
        std::filesystem::create_directories(zaz.root() / "e2e");
        for (int32_t s = 1; s <= 3; ++s) {
            for (const int32_t k : {3, 1, 2}) {
                ctstudy::CtSlice slice = ctstudy::TestCtSlice(k, 32, 32, endToEndSeries(s), EndToEndStudy);
                slice.SeriesNumber = s;
                slice.AccessionNumber = "E2E";
                std::string error;
                ASSERT_TRUE(ctstudy::WriteCtSliceFile(
                    (zaz.root() / "e2e" / ("s" + std::to_string(s) + "_" + std::to_string(k) + ".dcm")).string(), slice,
                    error))
                    << error;
            }
        }
        connectWithMonitor();
    }
    // Every viewer showing a series of the study shows each of its slices in
    // order, each slice painted.
    void expectEverySeriesShowsItsSlices()
    {
        std::set<int32_t> seriesShown;
        for (size_t j = 0; j < ViewportsPerMonitor; ++j) {
            TFORM_MAIN* viewer = ViewportGrid[0][j];
            if (viewer->SeriesSlot == NO_SERIES_SLOT)
                continue;
            SCOPED_TRACE("viewer " + std::to_string(j));
            const SerieBilder* record = store.HasSerieBilder(viewer->SeriesSlot);
            ASSERT_NE(record, nullptr);
            ASSERT_EQ(record->ImageCount, EndToEndSlices);
            const auto* data = static_cast<TItemData*>(record->TreeItem->Data);
            seriesShown.insert(QVAtoi(rowvalues::Text(data->GetDataset(), 0x0020, 0x0011)));
            for (int32_t k = 1; k <= EndToEndSlices; ++k) {
                viewer->LoadImage(viewer->SeriesSlot, k);
                EXPECT_EQ(seriestest::MarkerOfObject(store.PeekHDO(viewer->SeriesSlot, k)), ctstudy::SliceMarker(k))
                    << k;
            }
            EXPECT_EQ(viewer->LastPaintOutcome, TFORM_MAIN::PaintOutcome::Painted);
        }
        EXPECT_EQ(seriesShown, (std::set<int32_t>{1, 2, 3}));
        // Every file came whole from the server.
        EXPECT_EQ(log.count("No file content"), 0u);
        EXPECT_EQ(log.count("Invalid file loaded"), 0u);
    }
    // The first viewer that shows a series; null when none does.
    static TFORM_MAIN* firstShowingViewer()
    {
        for (size_t j = 0; j < ViewportsPerMonitor; ++j)
            if (ViewportGrid[0][j]->SeriesSlot != NO_SERIES_SLOT)
                return ViewportGrid[0][j];
        return nullptr;
    }

};

TEST_F(ServerStudyEndToEnd, AStudyOpenedFromThePatientTreeListsAllSeriesInOneRunAndShowsTheirSlices)
{
    prepare();
    PreloadImages = true;
    queryIODSeries(studyNumber(EndToEndStudy));
    ASSERT_EQ(seriesItems().size(), 3u);
    TElTreeItem* study = window->ElTree1->Items().GetFirstNode()->GetFirstChild();
    const size_t before = requests(zaz).size();
    form->ImageLoadHandler(study, nullptr, true);

    // One request per series, all before the first file, and no series
    // asks again for its list.
    const auto all = requests(zaz);
    const auto asked = std::vector<Keys>(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
    EXPECT_EQ(sent(asked, "0020,000E"),
              (std::vector<std::string>{endToEndSeries(1), endToEndSeries(2), endToEndSeries(3)}));
    expectEverySeriesShowsItsSlices();
}

TEST_F(ServerStudyEndToEnd, AWorklistEntryOpensItsStudyBesideTheList)
{
    prepare();
    seedList(7, "Befunde Montag", {studyNumber(EndToEndStudy)});
    queryIODWPLists();
    choose("#7 Befunde Montag");
    ASSERT_EQ(window->ElTree2->Items().Count(), 1);
    window->ElTree2->SetSelected(window->ElTree2->Items().GetFirstNode());
    window->ElTree2DblClick(window->ElTree2);

    EXPECT_EQ(patients(), (std::vector<std::string>{"Serie^Test"}));
    EXPECT_EQ(window->GAU_COMPL->Caption(), "#7 Befunde Montag (1/1)");
    EXPECT_FALSE(ItemOpening);
    expectEverySeriesShowsItsSlices();

    // The list page and the monitor side by side in one picture.
    window->ElPageControl1->SetActivePage(window->_Page2);
    window->resize(760, 700);
    window->ElTree2->SetHeaderSectionWidth(0, 150);
    window->Show();
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 300)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    const QImage list = window->grab().toImage();
    const QImage monitor = MonitorFrames[0]->grab().toImage();
    QImage shot(list.width() + monitor.width(), std::max(list.height(), monitor.height()), QImage::Format_RGB32);
    shot.fill(Qt::black);
    {
        QPainter painter(&shot);
        painter.drawImage(0, 0, list);
        painter.drawImage(list.width(), 0, monitor);
    }
    const QString name = QString::fromStdString(devodirtest::ReviewPicturePath("worklist-opened")) + "-" +
                         QGuiApplication::platformName() + ".png";
    EXPECT_TRUE(shot.save(name, "PNG"));
    window->Hide();
}

// The frames of a JPEG lossless image of 20 frames in two fragments each,
// from the server: the first with the whole file, each later one with the
// byte range the server's frame table gives it. Each renders as the frame
// decoded from the whole file.
TEST_F(ServerStudyEndToEnd, FramesOverFragmentsFromTheServerRenderAsTheWholeFileDecodes)
{
    using multiframetest::FrameCount;
    ASSERT_TRUE(devodirtest::SetupPydicomFile(devodirtest::pydicomFile("CT_small.dcm")));
    devodirtest::TempFolder made;
    ASSERT_TRUE(multiframetest::WriteSource(made.file("source.dcm"), false));
    std::filesystem::create_directories(zaz.root() / "mf");
    const std::string compressed = (zaz.root() / "mf" / "fragments.dcm").string();
    ASSERT_TRUE(multiframetest::RunDcmtkTool({"dcmcjpeg", "+e1", "+fs", "2", made.file("source.dcm"), compressed},
                                             made.file("dcmcjpeg.log")));
    DcmFileFormat file;
    ASSERT_TRUE(file.loadFile(compressed.c_str()).good());
    OFString studyUid;
    ASSERT_TRUE(file.getDataset()->findAndGetOFString(DCM_StudyInstanceUID, studyUid).good());
    prepare();

    queryIODSeries(studyNumber(studyUid.c_str()));
    ASSERT_EQ(seriesItems().size(), 1u);
    form->ImageLoadHandler(window->ElTree1->Items().GetFirstNode()->GetFirstChild(), nullptr, true);
    TFORM_MAIN* viewer = firstShowingViewer();
    ASSERT_NE(viewer, nullptr) << "no viewer shows the series";
    const int32_t slot = viewer->SeriesSlot;
    viewer->LoadImage(slot, 1);
    HGLOBAL whole = store.PeekHDO(slot, 1);
    ASSERT_TRUE(IsRealHdo(whole));
    ASSERT_EQ(GlobalSize(whole), std::filesystem::file_size(compressed)) << "the first frame came without the file";
    ASSERT_EQ(store.GetDataChange(slot, 1)->FrameCount, FrameCount);
    form->SetImageWindowValues(slot, 1, multiframetest::WindowWidth(false), multiframetest::WindowCentre(false));

    for (int32_t f = 0; f < FrameCount; ++f) {
        viewer->LoadImageFinal(slot, 1, f, false);
        const BITMAPHANDLE& built = *store.GetLeadBitmap(slot, 1, f);
        ASSERT_TRUE(built.IsAllocated()) << "frame " << f << ": " << store.GetDataChange(slot, 1)->StateText << " "
                                         << store.GetDataChange(slot, 1)->StateTextMore << "\n"
                                         << log.text();
        tagCtrl ctrl = *store.GetControlStruct(slot, 1);
        ctrl.Frame = f;
        tagCW cw = *store.GetCWStruct(slot, 1);
        BITMAPHANDLE direct;
        ASSERT_GE(form->ImagingEntries.PV_DO2LEAD(whole, &direct, &ctrl, &cw), 0);
        EXPECT_EQ(bitmapstest::pictureOf(built), bitmapstest::pictureOf(direct))
            << "frame " << f << " differs from the whole file's decode";
    }
    // One entry before the frames and one a frame, as the server gave them.
    EXPECT_EQ(store.GetDataChange(slot, 1)->FrameLengths.size(), size_t(FrameCount) + 1);
    EXPECT_EQ(log.count("has no picture"), 0u) << log.text();
}

// A server that never answers the request for an image file: the wait ends
// at the loader's bound (short here; ArchiveAnswerTimeoutMs in the program),
// the image is failed as undelivered and its tile shows the failure state
// instead of waiting again at every display.
TEST_F(ServerStudyEndToEnd, AnImageTheServerNeverDeliversShowsItsTilesFailureState)
{
    std::filesystem::create_directories(zaz.root() / "stall");
    ctstudy::CtSlice slice = ctstudy::TestCtSlice(1, 32, 32, "2.25.881.1", "2.25.881");
    std::string error;
    ASSERT_TRUE(ctstudy::WriteCtSliceFile((zaz.root() / "stall" / "s1_1.dcm").string(), slice, error)) << error;
    connectWithMonitor();
    form->Loader->ArchiveWaitLimitMs = 1000;
    queryIODSeries(studyNumber("2.25.881"));
    ASSERT_EQ(seriesItems().size(), 1u);
    ASSERT_EQ(zaz.command("hold files on stall"), "ok hold files on");
    form->ImageLoadHandler(window->ElTree1->Items().GetFirstNode()->GetFirstChild(), nullptr, true);
    TFORM_MAIN* viewer = firstShowingViewer();
    ASSERT_NE(viewer, nullptr) << "no viewer shows the series";
    const int32_t slot = viewer->SeriesSlot;
    viewer->LoadImage(slot, 1);
    EXPECT_TRUE(IsHdo(store.PeekHDO(slot, 1), HDO_FAILED));
    ASSERT_NE(store.HasDataChange(slot, 1), nullptr);
    EXPECT_TRUE(store.GetDataChange(slot, 1)->ArchiveUnanswered);
    QImage picture(300, 300, QImage::Format_RGB32);
    {
        DeviceContext dc(&picture);
        viewer->ShowLeadREP(&dc, 1, 0);
    }
    EXPECT_EQ(viewer->LastPaintOutcome, TFORM_MAIN::PaintOutcome::StateScreen);
    EXPECT_GE(log.count("ReceiveFileFromArchive: no answer for stall"), 1u);
    // Failed once, the image is not asked for again at the next display.
    const size_t asked = log.count("ReceiveFileFromArchive: no answer for stall");
    viewer->LoadImage(slot, 1);
    EXPECT_EQ(log.count("ReceiveFileFromArchive: no answer for stall"), asked);
    EXPECT_EQ(zaz.command("hold files off"), "ok hold files off");
}

// A server that sends half of an image file's answer and then nothing more
// on the open connection: the answer counts as not delivered once its bytes
// stop coming (short here; DefaultAnswerStallLimitMs in the program), well
// before the loader's own bound, and not only after it. The image is failed,
// its tile shows the failure state naming the file, and the log names it.
TEST_F(ServerStudyEndToEnd, AnImageFileTheServerCutsShortShowsItsTilesFailureStateNamingTheFile)
{
    std::filesystem::create_directories(zaz.root() / "cut");
    ctstudy::CtSlice slice = ctstudy::TestCtSlice(1, 32, 32, "2.25.882.1", "2.25.882");
    std::string error;
    ASSERT_TRUE(ctstudy::WriteCtSliceFile((zaz.root() / "cut" / "s1_1.dcm").string(), slice, error)) << error;
    void* module = readingtest::ImagingModule();
    ASSERT_NE(module, nullptr);
    ResolveImagingEntries(form->ImagingEntries, module, nullptr);
    QVIODServer* server = connect(zaz);
    ASSERT_NE(server, nullptr);
    ASSERT_NE(server->dataConnection, nullptr);
    makeMonitor();
    server->dataConnection->AnswerStallLimitMs = 300;
    form->Loader->ArchiveWaitLimitMs = 60000;
    queryIODSeries(studyNumber("2.25.882"));
    ASSERT_EQ(seriesItems().size(), 1u);
    ASSERT_EQ(zaz.command("cut files on cut"), "ok cut files on");
    QElapsedTimer clock;
    clock.start();
    form->ImageLoadHandler(window->ElTree1->Items().GetFirstNode()->GetFirstChild(), nullptr, true);
    TFORM_MAIN* viewer = firstShowingViewer();
    ASSERT_NE(viewer, nullptr) << "no viewer shows the series\n" << log.text();
    const int32_t slot = viewer->SeriesSlot;
    viewer->LoadImage(slot, 1);
    EXPECT_LT(clock.elapsed(), 30000) << "the wait ended at the loader's bound, not at the cut";
    EXPECT_TRUE(IsHdo(store.PeekHDO(slot, 1), HDO_FAILED)) << log.text();
    ASSERT_NE(store.HasDataChange(slot, 1), nullptr);
    EXPECT_TRUE(store.GetDataChange(slot, 1)->ArchiveUnanswered);
    EXPECT_EQ(log.count("no answer for cut/s1_1.dcm"), 0u) << log.text();
    // The first answer cut was the header's read of the study; the image's
    // own request then found the connection lost.
    EXPECT_EQ(log.count("ZAZ data connection lost: the answer for cut/s1_1.dcm|120000 stopped coming after 1372 of "
                        "2744 bytes (nothing for 300 ms)"),
              1u)
        << log.text();
    EXPECT_EQ(log.count("ReceiveFileFromArchive: the data connection was lost while cut/s1_1.dcm"), 1u) << log.text();
    const QRect tileRect(0, 0, 300, 300);
    QImage picture(tileRect.size(), QImage::Format_RGB32);
    {
        DeviceContext dc(&picture);
        viewer->ShowLeadREP(&dc, 1, 0);
    }
    EXPECT_EQ(viewer->LastPaintOutcome, TFORM_MAIN::PaintOutcome::StateScreen);
    EXPECT_EQ(zaz.command("cut files off"), "ok cut files off");
}

} // namespace
