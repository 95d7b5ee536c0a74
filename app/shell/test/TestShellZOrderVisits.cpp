// The forms the z-order timer visits: in the fixed order, the settings dialog
// twice, and an empty visit for every form without a window.
#include "TestShellSupport.h"

#include "StartUpCalls.h"
#include "WinWidgetWindow.h"

#include "StartupToolForms.h"
#include "TAnnotationSimulator.h"
#include "TChangeCWForm.h"
#include "TChangeMagGlasForm.h"
#include "TChangeWWWForm.h"
#include "TCineForm.h"
#include "TColorSet.h"
#include "TCustomPal.h"
#include "TDataMan.h"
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

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

namespace {

constexpr size_t VisitCount = 37;
constexpr size_t ColorSetVisits[] = {0, 11};
constexpr size_t NavigationVisit = 13;

// Every form the visits read, null for the span of a test: the in-process
// start-up tests of this program leave the forms they made alive, as the
// program keeps them until it ends.
template <class... Forms>
class ScopedNoForms
{
public:
    explicit ScopedNoForms(Forms*&... forms) : m_forms(forms...), m_saved(forms...) { ((forms = nullptr), ...); }
    ~ScopedNoForms() { m_forms = m_saved; }
    ScopedNoForms(const ScopedNoForms&) = delete;
    ScopedNoForms& operator=(const ScopedNoForms&) = delete;

private:
    std::tuple<Forms*&...> m_forms;
    std::tuple<Forms*...> m_saved;
};

auto noToolForms()
{
    return ScopedNoForms(frmColorSet, ChangeCWForm, ChangeMagGlasForm, DragDropViewport, CineForm, SmoothForm,
                         ChangeWWWForm, ImagePrinter, PrintStat, CustomPal, StatusInfoFrm, NavigationForm, frmScan,
                         frmConnectionStatus, SecCapture, SCSendStatus, OriginalSenden, frmMoveMonitor, DensityForm,
                         Keyboard, NewSeriesMove, Versions, IODStatusForm, Webportal, frmMPRConfig, frmMPRExport,
                         HangingsSave, Hangings, TAnfordern, AnnotationSimulator, Measurement, DataMan,
                         NewEnhancedMove, frmNEWCUSTOMOVERLAY, frmNEWCUSTOMVIEWPORT);
}

TEST(ShellZOrderVisits, FormsWithoutWindowsAreEmptyVisits)
{
    shelltest::application();
    const auto noForms = noToolForms();
    const std::vector<HWND> visits = ZOrderToolWindows();

    ASSERT_EQ(visits.size(), VisitCount);
    EXPECT_EQ(std::count(visits.begin(), visits.end(), nullptr), static_cast<long>(VisitCount));
}

TEST(ShellZOrderVisits, ARegisteredFormIsVisitedAtItsPlaces)
{
    shelltest::application();
    // The settings dialog registers its window when it is made.
    const ViewerTable viewers{};
    TColorSet form(nullptr, viewers);
    const HWND handle = form.Handle();
    ASSERT_NE(handle, nullptr);
    const auto noForms = noToolForms();
    frmColorSet = &form;
    const std::vector<HWND> visits = ZOrderToolWindows();

    ASSERT_EQ(visits.size(), VisitCount);
    for (size_t i = 0; i < visits.size(); ++i) {
        const bool colorSetPlace = std::find(std::begin(ColorSetVisits), std::end(ColorSetVisits), i) !=
                                   std::end(ColorSetVisits);
        EXPECT_EQ(visits[i], colorSetPlace ? handle : nullptr) << "visit " << i;
    }
    EXPECT_EQ(visits[NavigationVisit], nullptr);
}

} // namespace
