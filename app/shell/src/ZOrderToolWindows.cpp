// The tool forms the z-order timer keeps above the viewer frames, in the
// order it visits them. A form that does not exist yet (one made when first
// asked for), or has no window of its own (the image store), counts as an
// empty visit, as a null form pointer does.
#include "StartUpCalls.h"
#include "StartupToolForms.h"
#include "WinWindows.h"

#include "TAnnotationSimulator.h"
#include "TChangeCWForm.h"
#include "TChangeMagGlasForm.h"
#include "TChangeWWWForm.h"
#include "TCineForm.h"
#include "TColorSet.h"
#include "TCustomPal.h"
#include "TDensityForm.h"
#include "TDragDropViewport.h"
#include "THangings.h"
#include "THangingsSave.h"
#include "TIODConStatus.h"
#include "TIODStatusForm.h"
#include "TImagePrinter.h"
#include "TKeyboard.h"
#include "TMPRConfig.h"
#include "TMPRExport.h"
#include "TMeasurement.h"
#include "TMoveMonitor.h"
#include "TNEWCUSTOMOVERLAY.h"
#include "TNEWCUSTOMVIEWPORT.h"
#include "TNavigationForm.h"
#include "TNewEnhancedMove.h"
#include "TNewSeriesMove.h"
#include "TOriginalSenden.h"
#include "TPrintStat.h"
#include "TSCSendStatus.h"
#include "TSecCapture.h"
#include "TSmoothForm.h"
#include "TStatusInfoFrm.h"
#include "TTAnfordern.h"
#include "TVersions.h"
#include "TWebportal.h"
#include "TfrmScan.h"
#include "ConnectionStatus.h"

#include <QObject>

#include <type_traits>

namespace {

template <class Form>
HWND windowOf(Form* form)
{
    if constexpr (std::is_base_of_v<QObject, Form>)
        return FindWindowOfReceiver(form);
    else
        return nullptr;
}

} // namespace

std::vector<HWND> ZOrderToolWindows()
{
    // The program never fills its print page pointer, and the image store has
    // no window of its own: those visits stay empty.
    HWND const printPage = nullptr;
    HWND const imageStore = nullptr;
    return {
        windowOf(frmColorSet),      windowOf(ChangeCWForm),         windowOf(ChangeMagGlasForm),
        windowOf(DragDropViewport), windowOf(CineForm),             windowOf(SmoothForm),
        windowOf(ChangeWWWForm),    printPage,                      windowOf(ImagePrinter),
        windowOf(PrintStat),        windowOf(CustomPal),            windowOf(frmColorSet),
        windowOf(StatusInfoFrm),    windowOf(NavigationForm),       windowOf(frmScan),
        windowOf(frmConnectionStatus), windowOf(SecCapture),        windowOf(SCSendStatus),
        windowOf(OriginalSenden),   windowOf(frmMoveMonitor),       windowOf(DensityForm),
        windowOf(Keyboard),         windowOf(NewSeriesMove),        windowOf(Versions),
        windowOf(IODStatusForm),    windowOf(Webportal),            windowOf(frmMPRConfig),
        windowOf(frmMPRExport),     windowOf(HangingsSave),         windowOf(Hangings),
        windowOf(TAnfordern),       windowOf(AnnotationSimulator),  windowOf(Measurement),
        imageStore,                 windowOf(NewEnhancedMove),      windowOf(frmNEWCUSTOMOVERLAY),
        windowOf(frmNEWCUSTOMVIEWPORT),
    };
}
