#pragma once
// What the tests of the MPR control, the view updates and the reconstruction
// commands share: the engine as the program's, the first monitor's menu band,
// two monitors of 1920 x 1080 with frame windows, shown viewer windows in the
// viewport table, and the debugger output collected.

#include "MprTestSupport.h"

#include "../../viewer/test/ViewerTestSupport.h"

#include "ControllerGlobals.h"
#include "DemoStudy.h"
#include "GlobalMemory.h"
#include "ImageStoreRecords.h"
#include "MouseToolState.h"
#include "OutputDebugString.h"
#include "SettingsGlobals.h"
#include "TDataMan.h"
#include "TElScrollBar.h"
#include "TFORM_MAIN.h"
#include "TFORM_MAIN_Repaint.h"
#include "TMonitorFormular.h"
#include "TNEWTOPFORM_R.h"
#include "TfrmMessage.h"
#include "ViewerControllerCalls.h"

#include <QApplication>

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace mprtest {

// The value of the entry (group, element) of an overlay copy; empty when the
// copy has no such entry.
inline std::string OverlayValue(const OverlayLayout* layout, uint16_t group, uint16_t element)
{
    if (layout == nullptr)
        return {};
    for (const OverlayLayoutEntry& entry : layout->Entries) {
        if (entry.Group == 0 || entry.Element == 0)
            break;
        if (entry.Group == group && entry.Element == element)
            return entry.ValueText;
    }
    return {};
}

// The form over the program's store and viewer table by default: the menu
// band the tests press reads those (MenuBandMprCommands, MenuBandMprControl).
class MprDriver : public MprForm
{
protected:
    explicit MprDriver(viewertest::FixtureContext over = viewertest::FixtureContext::ProgramGlobals)
        : MprForm(over)
    {
        OFLog::configure(OFLogger::WARN_LOG_LEVEL);
        savedEngine = mprf;
        mprf = engine.get();
        band = std::make_unique<TNEWTOPFORM_R>(
            nullptr, MenuBandCommandCalls(form->Context.Viewers, form->Context.Store));
        MenuBands = {};
        MenuBands[0] = band.get();
        table() = {};
        MonitorFrames = {};
        for (int32_t i = 0; i < 2; ++i) {
            frames[static_cast<size_t>(i)] = std::make_unique<TMonitorFormular>(nullptr);
            frames[static_cast<size_t>(i)]->setGeometry(1920 * i, 0, 1920, 1080);
            MonitorFrames[static_cast<size_t>(i)] = frames[static_cast<size_t>(i)].get();
        }
        previousSink = SetDebugOutputSink([this](const std::string& text) { debug.push_back(text); });
    }
    ~MprDriver() override
    {
        SetDebugOutputSink(previousSink);
        for (TfrmMessage* window : std::vector<TfrmMessage*>(MessageWindowList))
            delete window;
        if (QApplication::overrideCursor() != nullptr)
            QApplication::restoreOverrideCursor();
        table() = {};
        MenuBands = {};
        MonitorFrames = {};
        viewers.clear();
        band.reset();
        mprf = savedEngine;
        OFLog::configure(OFLogger::ERROR_LOG_LEVEL);
    }

    // The viewport table of the form's context.
    ViewerTable& table() { return form->Context.Viewers; }

    // A shown viewer window in a place of a monitor's viewport table.
    TFORM_MAIN* addViewer(int32_t monitor, int32_t place, int32_t series)
    {
        auto viewer = std::make_unique<TFORM_MAIN>(nullptr, NewViewerContext(), 0, 0, 200, 200, place + 1, 0);
        viewer->MonitorIndex = monitor;
        viewer->SeriesSlot = series;
        viewer->OrientationLabelsOn = false;
        viewer->ScaleOn = false;
        viewer->OverlayTextOn = false;
        viewer->SwitchButtonsOn = false;
        viewer->show();
        table()[static_cast<size_t>(monitor)][static_cast<size_t>(place)] = viewer.get();
        viewers.push_back(std::move(viewer));
        return viewers.back().get();
    }

    // A control on the series' MPR list, centred at the pixel (column, row).
    QVMPRAnno* addControl(int32_t series, int32_t column, int32_t row, float angle = 135.0f)
    {
        const DataChange* first = store.HasDataChange(series, 1);
        auto control = std::make_unique<QVMPRAnno>(AnnotationMprCutLine, first->Columns, first->Rows);
        QVAnnotationPoint::SetImagePosition(control->GetCenter(), column, row);
        control->SetValue0(angle);
        QVMPRAnno* made = control.get();
        store.GetSerieBilder(series)->SeriesAnnotations.push_back(std::move(control));
        return made;
    }

    // A series of `kind` over `source` in `slot` with `count` images (the
    // series a view shows before an update replaces it).
    void makeReconstruction(int32_t slot, int32_t source, int32_t kind, int32_t count)
    {
        allocate(slot, count);
        SerieBilder* record = store.GetSerieBilder(slot);
        record->SeriesKind = kind;
        record->SourceSeries = source;
        record->IsReconstructed = true;
    }

    // The source lines of the images of a series.
    std::vector<int32_t> linesOf(int32_t series)
    {
        std::vector<int32_t> lines;
        const SerieBilder* record = store.HasSerieBilder(series);
        for (int32_t k = 1; record != nullptr && k <= record->ImageCount; ++k)
            lines.push_back(store.HasDataChange(series, k)->ReconstructionValue);
        return lines;
    }

    // The demo study's series `demoSeries` (its 1-based number) read image
    // by image into the source slot, as the screenshots show it.
    void loadDemoSeries(int32_t demoSeries)
    {
        ASSERT_TRUE(useRealLibrary());
        std::string error;
        ASSERT_TRUE(ctstudy::WriteDemoStudy(folder.path() + "/demo", error)) << error;
        allocate(Source, ctstudy::DemoSlicesPerSeries);
        int32_t k = 0;
        for (int32_t n = 1; n <= ctstudy::DemoFileCount; ++n) {
            if (ctstudy::DemoSeriesOfFile(n) != demoSeries)
                continue;
            const std::string path = folder.path() + "/demo/" + ctstudy::DemoFileName(n);
            ASSERT_EQ(form->Loader->BildInSpeicher(path, false, Source, ++k, false), 0) << path;
            form->Loader->AddScanlineInfoToStruct(Source, k);
        }
        ASSERT_EQ(k, ctstudy::DemoSlicesPerSeries);
    }

    // The texts of the message windows open now.
    std::vector<std::string> messages() const
    {
        std::vector<std::string> texts;
        for (const TfrmMessage* window : MessageWindowList)
            texts.push_back(window->text);
        return texts;
    }

    viewertest::ScopedGlobal<int32_t> monitors{MonitorCount, 2};
    viewertest::ScopedGlobal<bool> userDefined{UserDefinedMPR, true};
    viewertest::ScopedGlobal<int32_t> corCount{CorImageCount, 21};
    viewertest::ScopedGlobal<int32_t> sagCount{SagImageCount, 21};
    viewertest::ScopedGlobal<float> corSpacing{CorImageSpacing, 5.0f};
    viewertest::ScopedGlobal<float> sagSpacing{SagImageSpacing, 5.0f};
    viewertest::ScopedGlobal<bool> loadAll{MPRLoadAll, false};
    viewertest::ScopedGlobal<bool> controlOn{MprControlOn, true};
    viewertest::ScopedGlobal<BQVAnnotation*> current{CurrentAnnotation, nullptr};
    std::unique_ptr<TNEWTOPFORM_R> band;
    std::array<std::unique_ptr<TMonitorFormular>, 2> frames;
    std::vector<std::unique_ptr<TFORM_MAIN>> viewers;
    std::vector<std::string> debug;
    DebugOutputSink previousSink;
    Tmprf* savedEngine = nullptr;
};

} // namespace mprtest
