// The command handlers of the menu band that the tool ids run: the
// mammography modes with their stepping, and the two hanging protocol forms.

#include "TNEWTOPFORM_R.h"

#include "ControllerGlobals.h"
#include "ImageStoreRecords.h"
#include "ItemOpenCalls.h"
#include "MammographyMode.h"
#include "MammographySteps.h"
#include "QVLog.h"
#include "SettingsGlobals.h"
#include "StartupGlobals.h"
#include "TElTree.h"
#include "TFORM_MAIN.h"
#include "THangings.h"
#include "THangingsSave.h"
#include "TItemData.h"
#include "TNEWDATAFORM.h"
#include "WindowPlacement.h"

#include <array>
#include <exception>

namespace {

// The viewer whose study a mode button takes when no mammography study is
// laid out: the selected viewport when it is shown with a series, else the
// first shown viewer with a series, monitor by monitor.
TFORM_MAIN* ViewerOfMammographyStudy(TNEWTOPFORM_R& band)
{
    const auto showsSeries = [&band](TFORM_MAIN* viewer) {
        return viewer != nullptr && band.Commands.ViewerShown(viewer) && viewer->SeriesSlot != NO_SERIES_SLOT;
    };
    if (TFORM_MAIN* active = band.Commands.ActiveViewport(); showsSeries(active))
        return active;
    for (const auto& monitor : ViewportGrid) {
        for (TFORM_MAIN* viewer : monitor) {
            if (showsSeries(viewer))
                return viewer;
        }
    }
    return nullptr;
}

// Whether a mammography study follows the study among its siblings (the
// patient's later studies in the tree); an earlier one never counts.
bool HasFollowingMammography(TNEWDATAFORM& form, TElTreeItem* study)
{
    for (TElTreeItem* sibling = study->GetNextSibling(); sibling != nullptr; sibling = sibling->GetNextSibling()) {
        if (form.IsMammoItem(static_cast<TItemData*>(sibling->Data)))
            return true;
    }
    return false;
}

// A mammography mode button: the current mammography study laid out in the
// mode (MammographyPriorComparison: mode 7 with a following mammography
// study, else 0). Without a current study the study of the viewer found
// above becomes the current one and nothing is laid out; the next press lays
// it out. A press while an item opens is ignored.
void LayOutMammography(TNEWTOPFORM_R& band, int32_t mode, bool automatic)
{
    if (ItemOpening || NEWDATAFORM == nullptr)
        return;
    TNEWDATAFORM& form = *NEWDATAFORM;
    TElTreeItem* study = form.MammographyStudyItem;
    if (study == nullptr) {
        if (TFORM_MAIN* viewer = ViewerOfMammographyStudy(band)) {
            TElTreeItem* series = form.FindSeriesItemInNavigator(viewer->SeriesSlot);
            if (series != nullptr && series->Parent() != nullptr)
                form.MammographyStudyItem = series->Parent();
        }
        return;
    }
    if (mode == MammographyPriorComparison)
        mode = HasFollowingMammography(form, study) ? 7 : 0;
    ItemOpening = true;
    try {
        itemopen::ImageLoadHandlerMammo(form, study, nullptr, true, mode, automatic);
    } catch (const std::exception& e) {
        QV_LOG(QV_LOG_ERROR, "Mammography mode " << mode << " not laid out: " << e.what());
    } catch (...) {
        QV_LOG(QV_LOG_ERROR, "Mammography mode " << mode << " not laid out: unknown error");
    }
    ItemOpening = false;
}

// The buttons of the modes 0 to 11; mode 7's is the prior comparison.
using BandHandler = void (TNEWTOPFORM_R::*)(QObject*);
constexpr std::array<BandHandler, 12> MammographyModeButtons{
    &TNEWTOPFORM_R::Mammo4Click,         &TNEWTOPFORM_R::MammoCCClick,
    &TNEWTOPFORM_R::MammoMLOClick,       &TNEWTOPFORM_R::MammoMLOCCRClick,
    &TNEWTOPFORM_R::MammoMLOCCLClick,    &TNEWTOPFORM_R::MammoCC100Click,
    &TNEWTOPFORM_R::MammoMLO100Click,    &TNEWTOPFORM_R::Mammo_VAAV_CC_MLOClick,
    &TNEWTOPFORM_R::Mammo_VA_CC_RClick,  &TNEWTOPFORM_R::Mammo_VA_CC_LClick,
    &TNEWTOPFORM_R::Mammo_VA_MLO_RClick, &TNEWTOPFORM_R::Mammo_VA_MLO_LClick,
};

// More steps than the longest cycle of modes has (3, 4, 5, 6, the prior
// comparison, 8, 9, 10, 11): a cycle tests every view, so a study with a
// view ends its run within one; the bound only keeps a state no table
// foresees from stepping for ever.
constexpr int32_t MammographyStepLimit = 16;

// The next or previous button: the mode the tables give from the current
// one, again while a mode showed nothing and the step has not reached an
// overview or a prior comparison.
void StepMammography(TNEWTOPFORM_R& band, QObject* sender, bool forward)
{
    if (NEWDATAFORM == nullptr)
        return;
    TNEWDATAFORM& form = *NEWDATAFORM;
    for (int32_t step = 0; step < MammographyStepLimit; ++step) {
        form.MammographyNothingShown = false;
        const int32_t target =
            MammographyStepTarget(MammographyMode, MammoSwap100, MammoRightLeftView, MammoLoadOldSingle, forward);
        if (target == MammographyPriorComparison)
            band.Mammo_VAAV_CC_MLOClick(nullptr);
        else
            (band.*MammographyModeButtons[static_cast<size_t>(target)])(sender);
        if (!form.MammographyNothingShown || !MammographyStepGoesOn(MammographyMode))
            return;
    }
    QV_LOG(QV_LOG_WARN, "Mammography step ended after " << MammographyStepLimit << " modes without a view");
}

// A hanging protocol form centred on the monitor under the mouse cursor,
// that monitor's number in its Tag, shown in front.
void ShowHangingForm(TForm* form)
{
    if (form == nullptr)
        return;
    const int32_t monitor = MonitorIndexAtCursor();
    form->Tag = monitor;
    CentreOnMonitor(form, monitor);
}

} // namespace

void TNEWTOPFORM_R::Mammo4Click(QObject*)
{
    LayOutMammography(*this, 0, false);
}

void TNEWTOPFORM_R::MammoCCClick(QObject*)
{
    LayOutMammography(*this, 1, false);
}

void TNEWTOPFORM_R::MammoMLOClick(QObject*)
{
    LayOutMammography(*this, 2, false);
}

void TNEWTOPFORM_R::MammoNextClick(QObject* sender)
{
    StepMammography(*this, sender, true);
}

void TNEWTOPFORM_R::MammoCC100Click(QObject*)
{
    LayOutMammography(*this, 5, false);
}

void TNEWTOPFORM_R::MammoMLO100Click(QObject*)
{
    LayOutMammography(*this, 6, false);
}

void TNEWTOPFORM_R::Hangung_SaveClick(QObject*)
{
    ShowHangingForm(HangingsSave);
}

void TNEWTOPFORM_R::Hangung_ShowClick(QObject*)
{
    ShowHangingForm(Hangings);
}

void TNEWTOPFORM_R::Mammo_VAAV_CC_MLOClick(QObject* sender)
{
    // Run by a step (no sender) the layout counts as automatic.
    LayOutMammography(*this, MammographyPriorComparison, sender == nullptr);
}

void TNEWTOPFORM_R::MammoPrevClick(QObject* sender)
{
    StepMammography(*this, sender, false);
}

void TNEWTOPFORM_R::Mammo_VA_CC_RClick(QObject*)
{
    LayOutMammography(*this, 8, false);
}

void TNEWTOPFORM_R::Mammo_VA_CC_LClick(QObject*)
{
    LayOutMammography(*this, 9, false);
}

void TNEWTOPFORM_R::Mammo_VA_MLO_RClick(QObject*)
{
    LayOutMammography(*this, 10, false);
}

void TNEWTOPFORM_R::Mammo_VA_MLO_LClick(QObject*)
{
    LayOutMammography(*this, 11, false);
}

void TNEWTOPFORM_R::MammoMLOCCRClick(QObject*)
{
    LayOutMammography(*this, 3, false);
}

void TNEWTOPFORM_R::MammoMLOCCLClick(QObject*)
{
    LayOutMammography(*this, 4, false);
}
