#pragma once
// The calls that opening a navigation item makes into subsystems built later
// (the loading overlay, the offline request, the navigator page, the report
// window and its queries, the hanging protocols and the mammography hanging)
// and the keyboard state it reads. An empty member calls the real operation;
// tests replace single members to observe them.

#include "ControllerGlobals.h"
#include "TQVString.h"

#include <cstdint>
#include <functional>

class IQVDataset;
class TElTreeItem;
class TFORM_MAIN;
class TNEWDATAFORM;

struct ItemOpenCalls
{
    // The loading overlay (TTopLoad): shown over a monitor (-1: the default
    // one), the state picture of a viewport (its monitor, its number there
    // from 1), hidden.
    std::function<void(int32_t monitor)> ShowLoadOverlay;
    std::function<void(int32_t monitor, int32_t viewport, int32_t state)> SetViewportState;
    std::function<void()> HideLoadOverlay;
    // The offline-study request form takes the study item and its request
    // button is pressed.
    std::function<void(TElTreeItem* studyItem)> ShowOfflineRequestDialog;
    // The navigator repaints its active page.
    std::function<void()> RepaintActivePage;
    // The report of a row (null: none), the image pre-query of a study, the
    // report window and the note to the server of the study shown.
    std::function<IQVDataset*(IQVDataset* row)> QuerySingleReport;
    std::function<void(TElTreeItem* studyItem)> PreQueryStudyImages;
    std::function<void(const TQVString& srFile, const TQVString& pdfFile, IQVDataset* dataset, bool zip)>
        OpenReportViewer;
    std::function<void(TElTreeItem* studyItem)> ReportShownStudyToServer;
    // Hanging protocols of a study.
    std::function<bool(TElTreeItem* studyItem)> ReadStudyHangings;
    std::function<void(TElTreeItem* studyItem)> ResetHangingSets;
    std::function<void(TElTreeItem* studyItem)> ApplyHangingProtocols;
    std::function<void(TElTreeItem* item, TFORM_MAIN* viewer, bool showNow)> ImageLoadHandlerHanging;
    // The mammography hanging (mode, automatic flag).
    std::function<void(TElTreeItem* item, TFORM_MAIN* viewer, bool showNow, int32_t mode, bool automatic)>
        ImageLoadHandlerMammo;
    // The objects of a series into its item's fetched-dataset list.
    std::function<void(TElTreeItem* seriesItem)> FetchSeriesDatasets;
    // The asynchronous state of the Control key (0x8000 held, 0x0001
    // pressed since the last query).
    std::function<uint16_t()> ControlKeyState;
    // The busy cursor of a study load on and off.
    std::function<void(bool busy)> SetBusyCursor;
    // The asynchronous state of the left Alt key, as ControlKeyState.
    std::function<uint16_t()> LeftAltKeyState;
    // Opening a series into a viewer window as the mammography hanging
    // places it (tests note the target windows instead).
    std::function<void(TElTreeItem* item, TFORM_MAIN* viewer, bool showNow)> ImageLoadHandlerSeries;
};

// The members above, or the real operation where a member is empty. Those
// that open items or read the hanging protocols fall back on the form's own
// operations and take the form; the others take the calls only (the note of
// the shown study also the viewer table it reads).
namespace itemopen {

void ShowLoadOverlay(const ItemOpenCalls& calls, int32_t monitor);
void SetViewportState(const ItemOpenCalls& calls, int32_t monitor, int32_t viewport, int32_t state);
void HideLoadOverlay(const ItemOpenCalls& calls);
void ShowOfflineRequestDialog(const ItemOpenCalls& calls, TElTreeItem* studyItem);
void RepaintActivePage(const ItemOpenCalls& calls);
IQVDataset* QuerySingleReport(const ItemOpenCalls& calls, IQVDataset* row);
void PreQueryStudyImages(const ItemOpenCalls& calls, TElTreeItem* studyItem);
void OpenReportViewer(const ItemOpenCalls& calls, const TQVString& srFile, const TQVString& pdfFile,
                      IQVDataset* dataset, bool zip);
void ReportShownStudyToServer(const ItemOpenCalls& calls, const ViewerTable& viewers, TElTreeItem* studyItem);
bool ReadStudyHangings(TNEWDATAFORM& form, TElTreeItem* studyItem);
void ResetHangingSets(TNEWDATAFORM& form, TElTreeItem* studyItem);
void ApplyHangingProtocols(TNEWDATAFORM& form, TElTreeItem* studyItem);
void ImageLoadHandlerHanging(TNEWDATAFORM& form, TElTreeItem* item, TFORM_MAIN* viewer, bool showNow);
void ImageLoadHandlerMammo(TNEWDATAFORM& form, TElTreeItem* item, TFORM_MAIN* viewer, bool showNow, int32_t mode,
                           bool automatic);
void FetchSeriesDatasets(TNEWDATAFORM& form, TElTreeItem* seriesItem);
uint16_t ControlKeyState(const ItemOpenCalls& calls);
uint16_t LeftAltKeyState(const ItemOpenCalls& calls);
void ImageLoadHandlerSeries(TNEWDATAFORM& form, TElTreeItem* item, TFORM_MAIN* viewer, bool showNow);
void SetBusyCursor(const ItemOpenCalls& calls, bool busy);
void ProcessMessages(TNEWDATAFORM& form);

} // namespace itemopen
