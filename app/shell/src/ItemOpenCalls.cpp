#include "ItemOpenCalls.h"

#include "NavigatorPageCalls.h"
#include "ReportQueryCalls.h"
#include "TApplication.h"
#include "TNEWDATAFORM.h"
#include "TTAnfordern.h"
#include "TTopLoad.h"
#include "WinKeyState.h"

#include <QApplication>
#include <QCursor>

namespace itemopen {

void ShowLoadOverlay(TNEWDATAFORM& form, int32_t monitor)
{
    if (form.OpenCalls.ShowLoadOverlay)
        form.OpenCalls.ShowLoadOverlay(monitor);
    else if (TopLoad != nullptr)
        TopLoad->ShowOnMonitor(monitor);
}

void SetViewportState(TNEWDATAFORM& form, int32_t monitor, int32_t viewport, int32_t state)
{
    if (form.OpenCalls.SetViewportState)
        form.OpenCalls.SetViewportState(monitor, viewport, state);
    else if (TopLoad != nullptr)
        TopLoad->SetViewportState(monitor, viewport, state);
}

void HideLoadOverlay(TNEWDATAFORM& form)
{
    if (form.OpenCalls.HideLoadOverlay)
        form.OpenCalls.HideLoadOverlay();
    else if (TopLoad != nullptr)
        TopLoad->Hide();
}

void ShowOfflineRequestDialog(TNEWDATAFORM& form, TElTreeItem* studyItem)
{
    if (form.OpenCalls.ShowOfflineRequestDialog) {
        form.OpenCalls.ShowOfflineRequestDialog(studyItem);
    } else if (TAnfordern != nullptr) {
        TAnfordern->StudyItem = studyItem;
        TAnfordern->SpeedButton114Click(TAnfordern);
    }
}

void RepaintActivePage(TNEWDATAFORM& form)
{
    if (form.OpenCalls.RepaintActivePage)
        form.OpenCalls.RepaintActivePage();
    else
        ::RepaintActivePage();
}

IQVDataset* QuerySingleReport(TNEWDATAFORM& form, IQVDataset* row)
{
    return form.OpenCalls.QuerySingleReport ? form.OpenCalls.QuerySingleReport(row) : ::queryIODSingleReport(row);
}

void PreQueryStudyImages(TNEWDATAFORM& form, TElTreeItem* studyItem)
{
    if (form.OpenCalls.PreQueryStudyImages)
        form.OpenCalls.PreQueryStudyImages(studyItem);
    else
        ::queryIODImagesPre(studyItem);
}

void OpenReportViewer(TNEWDATAFORM& form, const TQVString& srFile, const TQVString& pdfFile, IQVDataset* dataset,
                      bool zip)
{
    if (form.OpenCalls.OpenReportViewer)
        form.OpenCalls.OpenReportViewer(srFile, pdfFile, dataset, zip);
    else
        ::OpenReportViewer(srFile, pdfFile, dataset, zip);
}

void ReportShownStudyToServer(TNEWDATAFORM& form, TElTreeItem* studyItem)
{
    if (form.OpenCalls.ReportShownStudyToServer)
        form.OpenCalls.ReportShownStudyToServer(studyItem);
    else
        ::ReportShownStudyToServer(studyItem);
}

bool ReadStudyHangings(TNEWDATAFORM& form, TElTreeItem* studyItem)
{
    return form.OpenCalls.ReadStudyHangings ? form.OpenCalls.ReadStudyHangings(studyItem)
                                            : form.ReadStudyHangings(studyItem);
}

void ResetHangingSets(TNEWDATAFORM& form, TElTreeItem* studyItem)
{
    if (form.OpenCalls.ResetHangingSets)
        form.OpenCalls.ResetHangingSets(studyItem);
    else
        form.ResetHangingSets(studyItem);
}

void ApplyHangingProtocols(TNEWDATAFORM& form, TElTreeItem* studyItem)
{
    if (form.OpenCalls.ApplyHangingProtocols)
        form.OpenCalls.ApplyHangingProtocols(studyItem);
    else
        form.ApplyHangingProtocols(studyItem);
}

void ImageLoadHandlerHanging(TNEWDATAFORM& form, TElTreeItem* item, TFORM_MAIN* viewer, bool showNow)
{
    if (form.OpenCalls.ImageLoadHandlerHanging)
        form.OpenCalls.ImageLoadHandlerHanging(item, viewer, showNow);
    else
        form.ImageLoadHandlerHanging(item, viewer, showNow);
}

void ImageLoadHandlerMammo(TNEWDATAFORM& form, TElTreeItem* item, TFORM_MAIN* viewer, bool showNow, int32_t mode,
                           bool automatic)
{
    if (form.OpenCalls.ImageLoadHandlerMammo)
        form.OpenCalls.ImageLoadHandlerMammo(item, viewer, showNow, mode, automatic);
    else
        form.ImageLoadHandlerMammo(item, viewer, showNow, mode, automatic);
}

void FetchSeriesDatasets(TNEWDATAFORM& form, TElTreeItem* seriesItem)
{
    if (form.OpenCalls.FetchSeriesDatasets)
        form.OpenCalls.FetchSeriesDatasets(seriesItem);
    else
        form.Loader->FetchSeriesDatasets(seriesItem);
}

uint16_t ControlKeyState(TNEWDATAFORM& form)
{
    return form.OpenCalls.ControlKeyState ? form.OpenCalls.ControlKeyState() : GetAsyncKeyState(VirtualKeyControl);
}

uint16_t LeftAltKeyState(TNEWDATAFORM& form)
{
    return form.OpenCalls.LeftAltKeyState ? form.OpenCalls.LeftAltKeyState() : GetAsyncKeyState(VirtualKeyLeftAlt);
}

void ImageLoadHandlerSeries(TNEWDATAFORM& form, TElTreeItem* item, TFORM_MAIN* viewer, bool showNow)
{
    if (form.OpenCalls.ImageLoadHandlerSeries)
        form.OpenCalls.ImageLoadHandlerSeries(item, viewer, showNow);
    else
        form.ImageLoadHandlerSeries(item, viewer, showNow);
}

void SetBusyCursor(TNEWDATAFORM& form, bool busy)
{
    if (form.OpenCalls.SetBusyCursor) {
        form.OpenCalls.SetBusyCursor(busy);
        return;
    }
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr)
        return;
    if (busy)
        QApplication::setOverrideCursor(QCursor(Qt::BusyCursor));
    else if (QApplication::overrideCursor() != nullptr)
        QApplication::restoreOverrideCursor();
}

void ProcessMessages(TNEWDATAFORM& form)
{
    if (form.ProcessMessagesCall)
        form.ProcessMessagesCall();
    else if (Application != nullptr)
        Application->ProcessMessages();
}

} // namespace itemopen
