// The command handlers of the menu band that the tool ids run: the
// mammography modes with their stepping, and the two hanging protocol forms.

#include "TNEWTOPFORM_R.h"

#include "MammographySteps.h"
#include "THangings.h"
#include "THangingsSave.h"
#include "UiControllerCalls.h"
#include "WindowPlacement.h"

namespace {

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

// A mode button and the next or previous button, laid out by the controller.
void LayOutMammography(TNEWTOPFORM_R& band, int32_t mode, bool automatic)
{
    if (UiController.LayOutMammography)
        UiController.LayOutMammography(band, mode, automatic);
}

void StepMammography(TNEWTOPFORM_R& band, QObject* sender, bool forward)
{
    if (UiController.StepMammography)
        UiController.StepMammography(band, sender, forward);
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
