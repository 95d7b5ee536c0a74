#pragma once
// What the report window's tests share: the settings it reads kept and
// restored, TEMP and the configuration folder in a temporary folder, monitor
// frames laid out as the test says, and report rows.

#include "../../server/test/SupervisorTestSupport.h"

#include "ControllerGlobals.h"
#include "LayerHooks.h"
#include "QVDicomDataset.h"
#include "ReportQueryCalls.h"
#include "ReportTempFile.h"
#include "RowValues.h"
#include "SettingsGlobals.h"
#include "TMonitorFormular.h"
#include "TREPORT_FORM.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace reportviewer {

// The report window's settings and globals, as they were, back at the end.
class SavedReportSettings
{
public:
    SavedReportSettings()
        : m_font(GlobalFontName), m_size(DefaultFontSize), m_diff(TreeBigFontSizeDiff), m_zoom(BrowserZoomReport),
          m_external(LoadReportExternal), m_tools{PDFTool, PDFParams, SRTool, SRParams, ModifyTool, ModifyParams},
          m_width(frmReportBrowserWidth), m_height(frmReportBrowserHeight), m_counter(ReportTempFileCounter),
          m_monitors(MonitorCount), m_frames(MonitorFrames), m_form(ReportForm)
    {
        for (size_t i = 0; i < MonitorTable.size(); ++i)
            if (MonitorTable[i])
                m_table[i] = std::make_unique<MonitorRecord>(*MonitorTable[i]);
        GlobalFontName = "Arial";
        DefaultFontSize = 14;
        TreeBigFontSizeDiff = 0;
        BrowserZoomReport = true;
        LoadReportExternal = false;
        PDFTool = "dcm2pdf";
        PDFParams = "-q";
        SRTool = "dsr2html";
        SRParams = "-Ec -Ee";
        ModifyTool = "dcmodify";
        ModifyParams = "-ie";
        frmReportBrowserWidth = 894;
        frmReportBrowserHeight = 629;
        ReportTempFileCounter = 0;
        ReportForm = nullptr;
        ReportViewerSettings() = ReportViewerCalls();
        // The window is owned by the first monitor's frame as the program's
        // hooks find it.
        SetLayerHooks();
    }
    ~SavedReportSettings()
    {
        ReportViewerSettings() = ReportViewerCalls();
        GlobalFontName = m_font;
        DefaultFontSize = m_size;
        TreeBigFontSizeDiff = m_diff;
        BrowserZoomReport = m_zoom;
        LoadReportExternal = m_external;
        PDFTool = m_tools[0];
        PDFParams = m_tools[1];
        SRTool = m_tools[2];
        SRParams = m_tools[3];
        ModifyTool = m_tools[4];
        ModifyParams = m_tools[5];
        frmReportBrowserWidth = m_width;
        frmReportBrowserHeight = m_height;
        ReportTempFileCounter = m_counter;
        MonitorCount = m_monitors;
        MonitorFrames = m_frames;
        ReportForm = m_form;
        for (size_t i = 0; i < MonitorTable.size(); ++i)
            MonitorTable[i] = std::move(m_table[i]);
    }
    SavedReportSettings(const SavedReportSettings&) = delete;
    SavedReportSettings& operator=(const SavedReportSettings&) = delete;

private:
    TQVString m_font;
    int32_t m_size;
    int32_t m_diff;
    bool m_zoom;
    bool m_external;
    TQVString m_tools[6];
    int32_t m_width;
    int32_t m_height;
    int32_t m_counter;
    int32_t m_monitors;
    std::array<TMonitorFormular*, MonitorSlots> m_frames;
    TREPORT_FORM* m_form;
    std::array<std::unique_ptr<MonitorRecord>, MaxMonitors> m_table;
};

// TEMP and the configuration folder in a folder of the test's own (the
// name holds a blank, as user folders often do), the monitors of the test
// with their frame windows, and the report windows the test opened.
class ReportViewerWorld
{
public:
    ReportViewerWorld()
        : folder("devodir-report viewer"), plainFolder("devodir-report-plain"), temp("TMPDIR", folder.path() + "/tmp dir"),
          config("KV_CFG_PATH", folder.path() + "/config")
    {
        suptest::PrepareApplication();
        std::filesystem::create_directories(folder.path() + "/tmp dir");
        std::filesystem::create_directories(folder.path() + "/config");
        ReportViewerSettings().ActiveMonitor = [this] { return activeMonitor; };
    }
    ~ReportViewerWorld()
    {
        delete ReportForm;
        ReportForm = nullptr;
        for (TMonitorFormular*& frame : MonitorFrames) {
            delete frame;
            frame = nullptr;
        }
        // Released windows go now, while their settings are the test's.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Monitors side by side from x 0, each with its frame window.
    void monitors(const std::vector<QRect>& places)
    {
        MonitorCount = static_cast<int32_t>(places.size());
        for (size_t i = 0; i < places.size(); ++i) {
            auto record = std::make_unique<MonitorRecord>();
            record->Left = places[i].x();
            record->Top = places[i].y();
            record->Width = places[i].width();
            record->Height = places[i].height();
            record->Right = record->Left + record->Width;
            record->Bottom = record->Top + record->Height;
            record->MonitorID = static_cast<int32_t>(i);
            record->Used = true;
            MonitorTable[i] = std::move(record);
            auto* frame = new TMonitorFormular(nullptr);
            // Borderless, as the program makes them: the place is the window's.
            frame->setWindowFlag(Qt::FramelessWindowHint, true);
            frame->setGeometry(places[i]);
            MonitorFrames[i] = frame;
        }
    }

    // A report row with a body, or without one.
    static std::unique_ptr<QVDicomDataset> row(const std::optional<std::string>& body)
    {
        auto dataset = std::make_unique<QVDicomDataset>();
        rowvalues::Put(dataset.get(), 0x9913, 0x1020, "A1");
        rowvalues::Put(dataset.get(), 0x9913, 0x1024, "CT Thorax");
        if (body)
            rowvalues::Put(dataset.get(), 0x9913, 0x1021, *body);
        return dataset;
    }

    std::string tempFolder() const { return folder.path() + "/tmp dir"; }
    std::string workFolder() const { return tempFolder() + "/Devodir"; }

    SavedReportSettings saved;
    devodirtest::TempFolder folder;
    // One without a blank in its path, for tools that cannot take one.
    devodirtest::TempFolder plainFolder;
    devodirtest::ScopedEnv temp;
    devodirtest::ScopedEnv config;
    int32_t activeMonitor = 0;
};

class ReportViewerFixture : public ::testing::Test, public ReportViewerWorld
{
};

} // namespace reportviewer
