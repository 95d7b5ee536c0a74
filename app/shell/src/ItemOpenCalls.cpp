/*
 * Decides for each operation that opening a navigation item needs whether a replaceable
 * std::function or the real operation runs. The member is tested at the moment of the call, so
 * setting or clearing it takes effect from the next call, and a set member replaces the real
 * operation instead of running beside it. The real operations are windows reached through global
 * pointers, free functions, or methods of the form and its loader. No state is kept here apart
 * from the study item handed to the request form and Qt's override cursor.
 */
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

// With no member set and no TopLoad window the call does nothing, so callers need not check for
// the overlay themselves.
void ShowLoadOverlay(const ItemOpenCalls& calls, int32_t monitor)
{
    if (calls.ShowLoadOverlay)
        calls.ShowLoadOverlay(monitor);
    else if (TopLoad != nullptr)
        TopLoad->ShowOnMonitor(monitor);
}

void SetViewportState(const ItemOpenCalls& calls, int32_t monitor, int32_t viewport, int32_t state)
{
    if (calls.SetViewportState)
        calls.SetViewportState(monitor, viewport, state);
    else if (TopLoad != nullptr)
        TopLoad->SetViewportState(monitor, viewport, state);
}

void HideLoadOverlay(const ItemOpenCalls& calls)
{
    if (calls.HideLoadOverlay)
        calls.HideLoadOverlay();
    else if (TopLoad != nullptr)
        TopLoad->Hide();
}

void ShowOfflineRequestDialog(const ItemOpenCalls& calls, TElTreeItem* studyItem)
{
    if (calls.ShowOfflineRequestDialog) {
        calls.ShowOfflineRequestDialog(studyItem);
    } else if (TAnfordern != nullptr) {
        // SpeedButton114Click has no parameter for the study, so the item has to be in the form's
        // field before the click.
        TAnfordern->StudyItem = studyItem;
        TAnfordern->SpeedButton114Click(TAnfordern);
    }
}

void RepaintActivePage(const ItemOpenCalls& calls)
{
    // The leading :: is needed: inside this namespace the plain name finds this wrapper, which
    // hides the global function and does not accept an empty argument list.
    if (calls.RepaintActivePage)
        calls.RepaintActivePage();
    else
        ::RepaintActivePage();
}

// A null result from a set member is returned as it is; it does not lead to the real query.
IQVDataset* QuerySingleReport(const ItemOpenCalls& calls, IQVDataset* row)
{
    return calls.QuerySingleReport ? calls.QuerySingleReport(row) : ::queryIODSingleReport(row);
}

void PreQueryStudyImages(const ItemOpenCalls& calls, TElTreeItem* studyItem)
{
    if (calls.PreQueryStudyImages)
        calls.PreQueryStudyImages(studyItem);
    else
        ::queryIODImagesPre(studyItem);
}

void OpenReportViewer(const ItemOpenCalls& calls, const TQVString& srFile, const TQVString& pdfFile,
                      IQVDataset* dataset, bool zip)
{
    if (calls.OpenReportViewer)
        calls.OpenReportViewer(srFile, pdfFile, dataset, zip);
    else
        ::OpenReportViewer(srFile, pdfFile, dataset, zip);
}

// Only the real operation uses the viewer table; a set member receives just the study item.
void ReportShownStudyToServer(const ItemOpenCalls& calls, const ViewerTable& viewers, TElTreeItem* studyItem)
{
    if (calls.ReportShownStudyToServer)
        calls.ReportShownStudyToServer(studyItem);
    else
        ::ReportShownStudyToServer(viewers, studyItem);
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

// Without a set member the call goes through form.Loader, which must exist by then.
void FetchSeriesDatasets(TNEWDATAFORM& form, TElTreeItem* seriesItem)
{
    if (form.OpenCalls.FetchSeriesDatasets)
        form.OpenCalls.FetchSeriesDatasets(seriesItem);
    else
        form.Loader->FetchSeriesDatasets(seriesItem);
}

// The result is a bit mask, not a yes or no: 0x0001 is non-zero although the key is up again, so a
// test for a held key has to mask with 0x8000.
uint16_t ControlKeyState(const ItemOpenCalls& calls)
{
    return calls.ControlKeyState ? calls.ControlKeyState() : GetAsyncKeyState(VirtualKeyControl);
}

uint16_t LeftAltKeyState(const ItemOpenCalls& calls)
{
    return calls.LeftAltKeyState ? calls.LeftAltKeyState() : GetAsyncKeyState(VirtualKeyLeftAlt);
}

void ImageLoadHandlerSeries(TNEWDATAFORM& form, TElTreeItem* item, TFORM_MAIN* viewer, bool showNow)
{
    if (form.OpenCalls.ImageLoadHandlerSeries)
        form.OpenCalls.ImageLoadHandlerSeries(item, viewer, showNow);
    else
        form.ImageLoadHandlerSeries(item, viewer, showNow);
}

// Qt keeps override cursors on a stack, so each true needs its own false: after two true calls,
// one false still leaves the busy cursor showing.
void SetBusyCursor(const ItemOpenCalls& calls, bool busy)
{
    if (calls.SetBusyCursor) {
        calls.SetBusyCursor(busy);
        return;
    }
    // The cast gives null both without an application object and with a plain QCoreApplication;
    // override cursors need a GUI application.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr)
        return;
    if (busy)
        QApplication::setOverrideCursor(QCursor(Qt::BusyCursor));
    else if (QApplication::overrideCursor() != nullptr)
        QApplication::restoreOverrideCursor();
}

// Its replacement is a member of the form itself, not of OpenCalls. Event handlers run inside this
// call, so tree items or pointers held across it may have changed when it returns.
void ProcessMessages(TNEWDATAFORM& form)
{
    if (form.ProcessMessagesCall)
        form.ProcessMessagesCall();
    else if (Application != nullptr)
        Application->ProcessMessages();
}

} // namespace itemopen
