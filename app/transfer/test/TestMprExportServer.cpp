// A volume on the real image server, opened from the patient tree into a
// real viewer, reconstructed by the menu band's commands into its coronal,
// sagittal and oblique planes and sent from the export dialog to DCMTK's
// storescp. The image server's rows differ from a folder's (its image rows,
// reduced as the program asks for them by default, carry no study), so the
// planes' numbers are checked on this road too.

#include "../../queries/test/ServerStudyTestSupport.h"
#include "../../viewer/test/ViewerTestSupport.h"

#include "DicomTestPeers.h"
#include "ReceivedPlanesSupport.h"

#include "MprControllerOfForm.h"
#include "QVAnnotationPointList.h"
#include "SettingsGlobals.h"
#include "SettingsLinuxForms.h"
#include "TElTree.h"
#include "TFORM_MAIN_Repaint.h"
#include "TMPRExport.h"
#include "TNEWTOPFORM_R.h"
#include "TSCSendStatus.h"
#include "Tmprf.h"
#include "VolumeWriter.h"

#include <filesystem>
#include <memory>

namespace
{

class MprExportServer : public serverstudy::ServerStudy
{
  protected:
    MprExportServer()
    {
        // The form was made before the study's store: its context holds the
        // store the engine reads.
        form->Context.Store = &store;
        savedEngine = mprf;
        mprf = engine.get();
        engine->ControllerCall = [this] { return controller.get(); };
        engine->ContextCall = [this] { return MprContextOf(*form); };
        MenuBands = {};
        MenuBands[0] = band.get();
        savedStatus = SCSendStatus;
        SCSendStatus = status.get();
        dialog->WaitBeforeClosing = [](int32_t) {};
        dialog->QuerySeriesOfPatient = [](int32_t) {};
    }
    ~MprExportServer() override
    {
        dialog.reset();
        SCSendStatus = savedStatus;
        MenuBands = {};
        band.reset();
        mprf = savedEngine;
    }

    // A volume of 10 axial slices of 64 x 64 on the server, its study
    // opened from the patient tree: the viewer that shows it, selected.
    TFORM_MAIN* openVolume()
    {
        ctstudy::VolumeSpec spec;
        spec.Count = 10;
        spec.Rows = 64;
        spec.Columns = 64;
        spec.SliceSpacing = 124.75 / (spec.Count - 1);
        std::vector<std::string> paths;
        std::string error;
        std::filesystem::create_directories(zaz.root() / "volume");
        if (!ctstudy::WriteVolume((zaz.root() / "volume").string(), spec, paths, error)) {
            ADD_FAILURE() << error;
            return nullptr;
        }
        connectWithMonitor();
        queryIODSeries(studyNumber(spec.StudyUid));
        if (seriesItems().size() != 1u) {
            ADD_FAILURE() << "the server listed " << seriesItems().size() << " series of the volume's study";
            return nullptr;
        }
        form->ImageLoadHandler(window->ElTree1->Items().GetFirstNode()->GetFirstChild(), nullptr, true);
        for (TFORM_MAIN* viewer : ViewportGrid[0])
            if (viewer->SeriesSlot != NO_SERIES_SLOT) {
                viewer->Selected = true;
                return viewer;
            }
        ADD_FAILURE() << "no viewer shows the volume";
        return nullptr;
    }

    // Runs a reconstruction command of the menu band; the viewer that got
    // the new series (null, with a failure, when none did).
    TFORM_MAIN* reconstruct(void (TNEWTOPFORM_R::*command)(QObject*))
    {
        std::vector<TFORM_MAIN*> empty;
        for (TFORM_MAIN* viewer : ViewportGrid[0])
            if (viewer->SeriesSlot == NO_SERIES_SLOT)
                empty.push_back(viewer);
        (band.get()->*command)(nullptr);
        for (TFORM_MAIN* viewer : empty)
            if (viewer->SeriesSlot != NO_SERIES_SLOT)
                return viewer;
        ADD_FAILURE() << "the command made no view";
        return nullptr;
    }

    // The number of images of a view that are sent: those wider than the two
    // columns of an empty cut.
    size_t sentOf(const TFORM_MAIN* view)
    {
        size_t count = 0;
        for (int32_t k = 1; k <= store.HasSerieBilder(view->SeriesSlot)->ImageCount; ++k)
            count += store.HasControlStruct(view->SeriesSlot, k)->Width > 2 ? 1 : 0;
        return count;
    }

    // A cut line across the middle of the series' first image at 30 degrees.
    void addControl(int32_t series)
    {
        const DataChange* first = store.HasDataChange(series, 1);
        auto control = std::make_unique<QVMPRAnno>(AnnotationMprCutLine, first->Columns, first->Rows);
        QVAnnotationPoint::SetImagePosition(control->GetCenter(), first->Columns / 2, first->Rows / 2);
        control->SetValue0(30.0f);
        store.GetSerieBilder(series)->SeriesAnnotations.push_back(std::move(control));
    }

    // The program's default: the image rows come without the study, the
    // patient and the order.
    viewertest::ScopedGlobal<bool> reduced{ReduceImageDatasets, true};
    viewertest::ScopedGlobal<bool> userDefined{UserDefinedMPR, true};
    viewertest::ScopedGlobal<bool> loadAll{MPRLoadAll, false};
    viewertest::ScopedGlobal<bool> controlOn{MprControlOn, true};
    viewertest::ScopedGlobal<int32_t> corCount{CorImageCount, 21};
    viewertest::ScopedGlobal<int32_t> sagCount{SagImageCount, 21};
    viewertest::ScopedGlobal<float> corSpacing{CorImageSpacing, 5.0f};
    viewertest::ScopedGlobal<float> sagSpacing{SagImageSpacing, 5.0f};
    viewertest::ScopedGlobal<int32_t> sliceCount{MPRSliceCount, 3};
    viewertest::ScopedGlobal<float> sliceThickness{MPRSliceThickness, 5.0f};
    viewertest::ScopedGlobal<bool> rescale{MPRCalcWithSlopeIntercept, true};
    viewertest::ScopedGlobal<BQVAnnotation*> current{CurrentAnnotation, nullptr};
    viewertest::ScopedGlobal<TQVString> storeTool{StoreTool, DefaultDicomToolSetting("StoreTool")};
    viewertest::ScopedGlobal<TQVString> storeParams{StoreParams, DefaultDicomToolSetting("StoreParams")};
    viewertest::ScopedGlobal<TQVString> modifyTool{ModifyTool, DefaultDicomToolSetting("ModifyTool")};
    viewertest::ScopedGlobal<TQVString> modifyParams{ModifyParams, DefaultDicomToolSetting("ModifyParams")};
    viewertest::ScopedGlobal<bool> reload{ReloadTreeAfterSend, false};
    devodirtest::TempFolder work{"devodir-mpr-server"};
    devodirtest::ScopedEnv tempEnv{"TMPDIR", work.path()};
    std::unique_ptr<Tmprf> engine = std::make_unique<Tmprf>(form->Context);
    std::unique_ptr<MprControllerOfForm> controller = std::make_unique<MprControllerOfForm>(*form);
    std::unique_ptr<TNEWTOPFORM_R> band =
        std::make_unique<TNEWTOPFORM_R>(nullptr, MenuBandCommandCalls(form->Context.Viewers, form->Context.Store));
    std::unique_ptr<TSCSendStatus> status = std::make_unique<TSCSendStatus>(nullptr);
    std::unique_ptr<TMPRExport> dialog = std::make_unique<TMPRExport>(nullptr, form->Context.Viewers);

  private:
    Tmprf* savedEngine = nullptr;
    TSCSendStatus* savedStatus = nullptr;
};

// The coronal, sagittal and oblique planes of a server volume sent to a
// DICOM node and read back with dcmdump: 8001, 8002 and 8003, each plane its
// own series, unit orthogonal cosines the same for all images of a plane.
TEST_F(MprExportServer, ThePlanesOfAServerVolumeArriveWithNumbersOfTheirOwnAndUnitCosines)
{
    ASSERT_TRUE(devodirtest::SetupProgram("storescp", "dcmtk"));
    ASSERT_TRUE(devodirtest::SetupProgram("dcmodify", "dcmtk"));
    ASSERT_TRUE(devodirtest::SetupProgram("dcmdump", "dcmtk"));
    transfertest::StoreScpPeer peer("STORESCP");
    TFORM_MAIN* source = openVolume();
    ASSERT_NE(source, nullptr);
    TFORM_MAIN* coronal = reconstruct(&TNEWTOPFORM_R::SpeedButton132Click);
    TFORM_MAIN* sagittal = reconstruct(&TNEWTOPFORM_R::SpeedButton133Click);
    addControl(source->SeriesSlot);
    TFORM_MAIN* slab = reconstruct(&TNEWTOPFORM_R::SpeedButton134Click);
    ASSERT_TRUE(coronal && sagittal && slab);
    const size_t images = sentOf(coronal) + sentOf(sagittal) + sentOf(slab);
    ASSERT_GE(sentOf(slab), 2u) << "the oblique plane has less than two images to compare";

    TElTreeItem* node = dialog->ElTree1->Items().AddItem(nullptr);
    node->SetText("Archiv");
    node->SetColumnText(0, "STORESCP");
    node->SetColumnText(1, "127.0.0.2");
    node->SetColumnText(2, std::to_string(peer.port()));
    dialog->Show();
    ASSERT_EQ(dialog->ElTree2->Items().RootCount(), 3);
    for (int32_t i = 0; i < 3; ++i)
        dialog->ElTree2->Items().RootItem(i)->SetChecked(true);
    dialog->btnSend->Click();
    ASSERT_TRUE(devodirtest::WaitUntil([&] { return peer.received().size() >= images; }))
        << "only " << peer.received().size() << " of " << images << " images arrived\n"
        << peer.log() << status->ErrorText();

    mprtest::ExpectPlanesWithNumbersOfTheirOwnAndUnitCosines(peer.received());
}

} // namespace
