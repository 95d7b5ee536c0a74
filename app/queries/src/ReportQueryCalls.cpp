/*
 * Replaces the report window with a new one, so ReportForm points to the latest. The old window's
 * size carries over even when it was hidden, its position only when it was visible. The report is
 * loaded once the new window has its size and place, and NewReportTimer starts last.
 */
#include "ReportQueryCalls.h"

#include "ControllerGlobals.h"
#include "SettingsGlobals.h"
#include "TREPORT_FORM.h"
#include "TTimer.h"
#include "WindowPlacement.h"

void OpenReportViewer(const TQVString& srFile, const TQVString& pdfFile, IQVDataset* dataset, bool zip)
{
    int32_t left = 0;
    int32_t top = 0;
    if (TREPORT_FORM* old = ReportForm) {
        frmReportBrowserWidth = old->width();
        frmReportBrowserHeight = old->height();
        if (old->isVisible()) {
            left = old->x();
            top = old->y();
            old->Close();
        }
        // The old window goes once its close has completed; the menu band
        // reads the new one from now on.
        ReportForm = nullptr;
        old->Release();
    }

    // Owned by the first monitor's frame window.
    auto* viewer = new TREPORT_FORM(MonitorFrameWindow ? MonitorFrameWindow(0) : nullptr);
    ReportForm = viewer;
    viewer->Show();
    // A remembered width or height of 0 means none is known, and the new window keeps its own.
    viewer->SetSize(frmReportBrowserWidth != 0 ? frmReportBrowserWidth : viewer->width(),
                    frmReportBrowserHeight != 0 ? frmReportBrowserHeight : viewer->height());
    // Both at 0 stands for no position to take over.
    if (left == 0 && top == 0) {
        const auto& activeMonitor = ReportViewerSettings().ActiveMonitor;
        PlaceOnMonitorFrame(viewer, activeMonitor ? activeMonitor() : 0);
    } else {
        viewer->move(left, top);
    }
    viewer->SetReport(srFile, pdfFile, dataset, zip);
    viewer->Show();
    viewer->raise();
    viewer->NewReportTimer->SetEnabled(true);
}
