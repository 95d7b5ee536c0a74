// The menu band's commands that show windows: the tool forms of the other
// subsystems, placed on the monitor under the cursor, below a band or on a
// frame window; the DICOM dump, download and test windows they make; and the
// report form of the first monitor.

#include "TNEWTOPFORM_R.h"

#include "ConnectionStatus.h"
#include "ControllerGlobals.h"
#include "DownloadPanel.h"
#include "KVTestFrom.h"
#include "MonitorLayoutCalls.h"
#include "SettingsGlobals.h"
#include "StartupToolForms.h"
#include "TAnnotationSimulator.h"
#include "TApplication.h"
#include "TChangeCWForm.h"
#include "TChangeMagGlasForm.h"
#include "TCineForm.h"
#include "TColorSet.h"
#include "TCustomPal.h"
#include "TDensityForm.h"
#include "TDicomDump.h"
#include "TDOWNPANELFORM.h"
#include "TElTree.h"
#include "TFORM_MAIN.h"
#include "TImagePrinter.h"
#include "TIODConStatus.h"
#include "TIODStatusForm.h"
#include "TKeyboard.h"
#include "TMeasurement.h"
#include "TMonitorFormular.h"
#include "TMoveMonitor.h"
#include "TMPRConfig.h"
#include "TMPRExport.h"
#include "TNavigationForm.h"
#include "TNEWCUSTOMOVERLAY.h"
#include "TNEWCUSTOMVIEWPORT.h"
#include "TNewSeriesMove.h"
#include "TPanel.h"
#include "TREPORT_FORM.h"
#include "TSecCapture.h"
#include "TSmoothForm.h"
#include "TStatusInfoFrm.h"
#include "TTAnfordern.h"
#include "TVPSelFrm.h"
#include "TWebportal.h"
#include "UiControllerCalls.h"
#include "WindowPlacement.h"
#include "WinWindows.h"

#include <QLabel>
#include <QPushButton>

namespace {

// The monitor of the selected viewport, 0 without one.
int32_t activeViewportMonitor(MenuBandCommandCalls& calls)
{
    TFORM_MAIN* viewer = calls.ActiveViewport();
    return viewer != nullptr ? calls.ViewerMonitor(viewer) : 0;
}

void centreOnCursorMonitor(QWidget* form)
{
    if (form != nullptr)
        CentreOnMonitor(form, MonitorIndexAtCursor());
}

} // namespace

int32_t TNEWTOPFORM_R::BandMonitorOfSender(QObject* sender) const
{
    QObject* control = sender;
    for (int step = 0; control != nullptr && step <= 20; ++step) {
        if (const auto* band = dynamic_cast<const TNEWTOPFORM_R*>(control))
            return band->MonitorIndex;
        control = control->parent();
    }
    return 0;
}

// ---- rule A: centred on the monitor under the cursor -------------------------------

void TNEWTOPFORM_R::SpeedButton20Click(QObject*)
{
    centreOnCursorMonitor(ImagePrinter);
}

void TNEWTOPFORM_R::SpeedButton45Click(QObject*)
{
    centreOnCursorMonitor(frmColorSet);
}

void TNEWTOPFORM_R::SpeedButton90Click(QObject*)
{
    centreOnCursorMonitor(Keyboard);
}

void TNEWTOPFORM_R::SpeedButton82Click(QObject*)
{
    centreOnCursorMonitor(SecCapture);
}

void TNEWTOPFORM_R::SpeedButton83Click(QObject*)
{
    centreOnCursorMonitor(NewSeriesMove);
}

void TNEWTOPFORM_R::SpeedButton87Click(QObject*)
{
    centreOnCursorMonitor(frmMoveMonitor);
}

void TNEWTOPFORM_R::SpeedButton93Click(QObject*)
{
    if (UiController.VersionsWindow)
        centreOnCursorMonitor(UiController.VersionsWindow());
}

void TNEWTOPFORM_R::SpeedButton95Click(QObject*)
{
    centreOnCursorMonitor(IODStatusForm);
}

void TNEWTOPFORM_R::SpeedButton96Click(QObject*)
{
    centreOnCursorMonitor(Webportal);
}

void TNEWTOPFORM_R::SpeedButton121Click(QObject*)
{
    centreOnCursorMonitor(AnnotationSimulator);
}

void TNEWTOPFORM_R::SpeedButton123Click(QObject*)
{
    centreOnCursorMonitor(Measurement);
}

void TNEWTOPFORM_R::SpeedButton27Click(QObject*)
{
    if (frmNEWCUSTOMOVERLAY == nullptr)
        return;
    frmNEWCUSTOMOVERLAY->Show();
    centreOnCursorMonitor(frmNEWCUSTOMOVERLAY);
}

void TNEWTOPFORM_R::SpeedButton22Click(QObject*)
{
    if (frmNEWCUSTOMVIEWPORT == nullptr)
        return;
    frmNEWCUSTOMVIEWPORT->Show();
    centreOnCursorMonitor(frmNEWCUSTOMVIEWPORT);
}

void TNEWTOPFORM_R::SpeedButton76Click(QObject*)
{
    if (StatusInfoFrm == nullptr)
        return;
    // The keywords form works on the studies of that monitor.
    StatusInfoFrm->Tag = MonitorIndexAtCursor();
    centreOnCursorMonitor(StatusInfoFrm);
}

void TNEWTOPFORM_R::SpeedButton92Click(QObject*)
{
    // Every press gives one more dump window; the band frees them.
    auto* dump = new TDicomDump(MenuBands[0] != nullptr ? MenuBands[0] : this);
    centreOnCursorMonitor(dump);
}

void TNEWTOPFORM_R::SpeedButton119Click(QObject*)
{
    if (DOWNPANELFORM == nullptr) {
        const int32_t monitor = MonitorIndexAtCursor();
        DOWNPANELFORM = new TDOWNPANELFORM(this);
        // On top of the program's windows (not of the desktop's other programs).
        SetWindowPos(FindWindowOfReceiver(DOWNPANELFORM), HWND_TOPMOST, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        CentreOnMonitor(DOWNPANELFORM, monitor);
    }
    // Later presses show it where the user left it.
    ShowInFront(DOWNPANELFORM);
}

void TNEWTOPFORM_R::SpeedButton126Click(QObject*)
{
    if (NavigationForm == nullptr)
        return;
    centreOnCursorMonitor(NavigationForm);
    // Once shown the window has its real size; centre that.
    centreOnCursorMonitor(NavigationForm);
}

// The flip list: the navigation window shows its study tree or, in its
// place, the panel beside it.
void TNEWTOPFORM_R::SpeedButton86Click(QObject*)
{
    TNavigationForm* navigator = NavigationForm;
    if (navigator == nullptr)
        return;
    if (!navigator->ElTree1->isHidden()) {
        navigator->ElTree1->hide();
        navigator->LeftClient->show();
        navigator->FormResize(navigator);
    } else {
        navigator->LeftClient->hide();
        navigator->ElTree1->show();
    }
    if (Application != nullptr)
        Application->ProcessMessages();
}

void TNEWTOPFORM_R::BitBtn7Click(QObject*)
{
    // On this band's monitor, wherever the cursor is.
    if (UiController.ShowStartScreenWithButtons)
        UiController.ShowStartScreenWithButtons(MonitorIndex);
}

void TNEWTOPFORM_R::SpeedButton77Click(QObject*)
{
    // A fresh test form each time; closing it frees it.
    auto* form = new KVTestFrom(nullptr);
    form->OnClose = [](TCloseAction& action) { action = caFree; };
    ShowInFront(form);
}

// ---- rule B: centred on a frame window ------------------------------------------------

void TNEWTOPFORM_R::SpeedButton89Click(QObject*)
{
    if (DensityForm == nullptr)
        return;
    const int32_t monitor = activeViewportMonitor(Commands);
    // A shown window stays where the user put it.
    if (!DensityForm->isVisible() && monitor < MonitorCount)
        CentreOnMonitorFrame(DensityForm, monitor);
    ShowInFront(DensityForm);
}

void TNEWTOPFORM_R::SpeedButton113Click(QObject*)
{
    if (frmMPRConfig != nullptr)
        CentreOnMonitorFrame(frmMPRConfig, activeViewportMonitor(Commands));
}

void TNEWTOPFORM_R::SpeedButton112Click(QObject*)
{
    if (frmMPRExport != nullptr)
        CentreOnMonitorFrame(frmMPRExport, activeViewportMonitor(Commands));
}

void TNEWTOPFORM_R::SpeedButton114Click(QObject*)
{
    if (TAnfordern != nullptr)
        CentreOnMonitorFrame(TAnfordern, activeViewportMonitor(Commands));
}

// ---- rule C: the row of tool windows below the band ------------------------------------

void TNEWTOPFORM_R::SpeedButton17Click(QObject*)
{
    if (ChangeCWForm == nullptr)
        return;
    PlaceInToolRow(ChangeCWForm, {});
    Commands.UpdateWindowPresetForms();
}

void TNEWTOPFORM_R::SpeedButton75Click(QObject*)
{
    if (VPSelFrm == nullptr)
        return;
    // The popup's layout buttons act on that monitor.
    VPSelFrm->Tag = MonitorIndexAtCursor();
    PlaceInToolRow(VPSelFrm, {ChangeCWForm});
}

void TNEWTOPFORM_R::SpeedButton11Click(QObject*)
{
    if (CineForm != nullptr)
        PlaceInToolRow(CineForm, {ChangeCWForm, VPSelFrm});
}

// ---- rule D: below the band of the clicked band's monitor -----------------------------

void TNEWTOPFORM_R::SpeedButton58Click(QObject* sender)
{
    if (CustomPal == nullptr)
        return;
    PlaceBelowMenuBand(CustomPal, BandMonitorOfSender(sender));
    raise();
}

void TNEWTOPFORM_R::SpeedButton46Click(QObject* sender)
{
    if (SmoothForm != nullptr)
        PlaceBelowMenuBand(SmoothForm, BandMonitorOfSender(sender));
}

void TNEWTOPFORM_R::SpeedButton14Click(QObject* sender)
{
    if (ChangeMagGlasForm == nullptr)
        return;
    PlaceBelowMenuBand(ChangeMagGlasForm, BandMonitorOfSender(sender));
    raise();
}

// ---- the print form and the report form ----------------------------------------------

void TNEWTOPFORM_R::SpeedButton80Click(QObject*)
{
    if (ImagePrinter == nullptr)
        return;
    ShowInFront(ImagePrinter);
    raise();
}

void TNEWTOPFORM_R::SpeedButton28Click(QObject* sender)
{
    const int32_t monitor = BandMonitorOfSender(sender);
    // The one report form lives on the first monitor.
    if (monitor != 0 || ReportForm == nullptr || MonitorFrames[0] == nullptr)
        return;
    if (ReportForm->isVisible()) {
        ForceLayout = true;
        Commands.SetMonitorLayout(0, static_cast<int32_t>(MonitorFrames[0]->Tag));
        ReportForm->Hide();
        return;
    }
    for (size_t j = 0; j < 4; ++j) {
        if (Commands.Viewers[0][j] != nullptr)
            Commands.Viewers[0][j]->Hide();
    }
    if (MonitorCount > 0 && MonitorTable[0] != nullptr) {
        const MonitorRecord& record = *MonitorTable[0];
        ReportForm->SetBounds(1, 1, record.Width - 2, record.Height - 2);
    }
    ReportForm->Show();
}
