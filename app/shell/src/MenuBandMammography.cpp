// The menu band's mammography buttons: a mode laid out from the current
// mammography study of the controller form, and the stepping of the next and
// previous buttons through the modes.

#include "MenuBandMammography.h"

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
#include "TItemData.h"
#include "TNEWDATAFORM.h"
#include "TNEWTOPFORM_R.h"

#include <array>
#include <exception>

namespace {

// The viewer whose study a mode button takes when no mammography study is
// laid out: the selected viewport when it is shown with a series, else the
// first shown viewer with a series, monitor by monitor.
TFORM_MAIN* ViewerOfMammographyStudy(TNEWTOPFORM_R& band, const ViewerTable& viewers)
{
    const auto showsSeries = [&band](TFORM_MAIN* viewer) {
        return viewer != nullptr && band.Commands.ViewerShown(viewer) && viewer->SeriesSlot != NO_SERIES_SLOT;
    };
    if (TFORM_MAIN* active = band.Commands.ActiveViewport(); showsSeries(active))
        return active;
    for (const auto& monitor : viewers) {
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
void layOutMammography(TNEWTOPFORM_R& band, int32_t mode, bool automatic)
{
    if (ItemOpening || NEWDATAFORM == nullptr)
        return;
    TNEWDATAFORM& form = *NEWDATAFORM;
    TElTreeItem* study = form.MammographyStudyItem;
    if (study == nullptr) {
        if (TFORM_MAIN* viewer = ViewerOfMammographyStudy(band, form.Context.Viewers)) {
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
void stepMammography(TNEWTOPFORM_R& band, QObject* sender, bool forward)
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

} // namespace

void LayOutMammography(TNEWTOPFORM_R& band, int32_t mode, bool automatic)
{
    layOutMammography(band, mode, automatic);
}

void StepMammography(TNEWTOPFORM_R& band, QObject* sender, bool forward)
{
    stepMammography(band, sender, forward);
}
