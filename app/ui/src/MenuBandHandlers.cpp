// The command handlers of the menu band that the tool ids run. Built with
// the menu band's commands.

#include "TNEWTOPFORM_R.h"

#include "NotYetBuilt.h"

void TNEWTOPFORM_R::SpeedButton7Click(QObject*)
{
    NOT_YET_BUILT();
}

void TNEWTOPFORM_R::SpeedButton55Click(QObject*)
{
    NOT_YET_BUILT();
}

void TNEWTOPFORM_R::SpeedButton53Click(QObject*)
{
    NOT_YET_BUILT();
}

void TNEWTOPFORM_R::SpeedButton48Click(QObject*)
{
    NOT_YET_BUILT();
}

void TNEWTOPFORM_R::SpeedButton51Click(QObject*)
{
    NOT_YET_BUILT();
}

void TNEWTOPFORM_R::SpeedButton56Click(QObject*)
{
    NOT_YET_BUILT();
}

void TNEWTOPFORM_R::SpeedButton50Click(QObject*)
{
    NOT_YET_BUILT();
}

void TNEWTOPFORM_R::SpeedButton47Click(QObject*)
{
    NOT_YET_BUILT();
}

void TNEWTOPFORM_R::SpeedButton49Click(QObject*)
{
    NOT_YET_BUILT();
}

void TNEWTOPFORM_R::SpeedButton54Click(QObject*)
{
    NOT_YET_BUILT();
}

void TNEWTOPFORM_R::SpeedButton52Click(QObject*)
{
    NOT_YET_BUILT();
}

void TNEWTOPFORM_R::BlendClick(QObject*)
{
    NOT_YET_BUILT();
}

void TNEWTOPFORM_R::SpeedButton21Click(QObject*)
{
    NOT_YET_BUILT();
}

void TNEWTOPFORM_R::SpeedButton17Click(QObject*)
{
    NOT_YET_BUILT();
}

void TNEWTOPFORM_R::SpeedButton59Click(QObject*)
{
    NOT_YET_BUILT();
}

void TNEWTOPFORM_R::SpeedButton58Click(QObject*)
{
    NOT_YET_BUILT();
}

void TNEWTOPFORM_R::SpeedButton15Click(QObject*)
{
    NOT_YET_BUILT();
}

void TNEWTOPFORM_R::SpeedButton12Click(QObject*)
{
    NOT_YET_BUILT();
}

void TNEWTOPFORM_R::SpeedButton20Click(QObject*)
{
    NOT_YET_BUILT();
}

void TNEWTOPFORM_R::SpeedButton31Click(QObject*)
{
    NOT_YET_BUILT();
}

void TNEWTOPFORM_R::SpeedButton13Click(QObject*)
{
    NOT_YET_BUILT();
}

void TNEWTOPFORM_R::MainButLUT2Click(QObject*)
{
    NOT_YET_BUILT();
}

void TNEWTOPFORM_R::SpeedButton25Click(QObject*)
{
    NOT_YET_BUILT();
}

void TNEWTOPFORM_R::SpeedButton24Click(QObject*)
{
    NOT_YET_BUILT();
}

void TNEWTOPFORM_R::SpeedButton10Click(QObject*)
{
    NOT_YET_BUILT();
}

void TNEWTOPFORM_R::SpeedButton44Click(QObject*)
{
    NOT_YET_BUILT();
}

void TNEWTOPFORM_R::SpeedButton32Click(QObject*)
{
    NOT_YET_BUILT();
}

void TNEWTOPFORM_R::SpeedButton27Click(QObject*)
{
    NOT_YET_BUILT();
}

void TNEWTOPFORM_R::SpeedButton26Click(QObject*)
{
    NOT_YET_BUILT();
}

void TNEWTOPFORM_R::SpeedButton33Click(QObject*)
{
    NOT_YET_BUILT();
}

void TNEWTOPFORM_R::SpeedButton3Click(QObject*)
{
    NOT_YET_BUILT();
}

void TNEWTOPFORM_R::SpeedButton45Click(QObject*)
{
    NOT_YET_BUILT();
}

void TNEWTOPFORM_R::SpeedButton11Click(QObject*)
{
    NOT_YET_BUILT();
}

void TNEWTOPFORM_R::SpeedButton61Click(QObject*)
{
    NOT_YET_BUILT();
}

void TNEWTOPFORM_R::SpeedButton22Click(QObject*)
{
    NOT_YET_BUILT();
}

void TNEWTOPFORM_R::SpeedButton35Click(QObject*)
{
    NOT_YET_BUILT();
}

void TNEWTOPFORM_R::SpeedButton75Click(QObject*)
{
    NOT_YET_BUILT();
}

void TNEWTOPFORM_R::SpeedButton41Click(QObject*)
{
    NOT_YET_BUILT();
}

void TNEWTOPFORM_R::SpeedButton40Click(QObject*)
{
    NOT_YET_BUILT();
}

void TNEWTOPFORM_R::SpeedButton42Click(QObject*)
{
    NOT_YET_BUILT();
}

void TNEWTOPFORM_R::SpeedButton43Click(QObject*)
{
    NOT_YET_BUILT();
}

void TNEWTOPFORM_R::SpeedButton89Click(QObject*)
{
    NOT_YET_BUILT();
}

void TNEWTOPFORM_R::SpeedButton90Click(QObject*)
{
    NOT_YET_BUILT();
}

void TNEWTOPFORM_R::SpeedButton78Click(QObject*)
{
    NOT_YET_BUILT();
}

void TNEWTOPFORM_R::SpeedButton79Click(QObject*)
{
    NOT_YET_BUILT();
}

void TNEWTOPFORM_R::SpeedButton82Click(QObject*)
{
    NOT_YET_BUILT();
}

void TNEWTOPFORM_R::SpeedButton83Click(QObject*)
{
    NOT_YET_BUILT();
}

void TNEWTOPFORM_R::SpeedButton76Click(QObject*)
{
    NOT_YET_BUILT();
}

void TNEWTOPFORM_R::SpeedButton84Click(QObject*)
{
    NOT_YET_BUILT();
}

void TNEWTOPFORM_R::SpeedButton85Click(QObject*)
{
    NOT_YET_BUILT();
}

void TNEWTOPFORM_R::SpeedButton116Click(QObject*)
{
    NOT_YET_BUILT();
}

void TNEWTOPFORM_R::SpeedButton18Click(QObject*)
{
    NOT_YET_BUILT();
}

void TNEWTOPFORM_R::SpeedButton66Click(QObject*)
{
    NOT_YET_BUILT();
}

void TNEWTOPFORM_R::SpeedButton71Click(QObject*)
{
    NOT_YET_BUILT();
}

void TNEWTOPFORM_R::SpeedButton87Click(QObject*)
{
    NOT_YET_BUILT();
}

void TNEWTOPFORM_R::SpeedButton92Click(QObject*)
{
    NOT_YET_BUILT();
}

void TNEWTOPFORM_R::SpeedButton93Click(QObject*)
{
    NOT_YET_BUILT();
}

void TNEWTOPFORM_R::SpeedButton91Click(QObject*)
{
    NOT_YET_BUILT();
}

void TNEWTOPFORM_R::SpeedButton94Click(QObject*)
{
    NOT_YET_BUILT();
}

void TNEWTOPFORM_R::SpeedButton95Click(QObject*)
{
    NOT_YET_BUILT();
}

void TNEWTOPFORM_R::SpeedButton96Click(QObject*)
{
    NOT_YET_BUILT();
}

void TNEWTOPFORM_R::SpeedButton97Click(QObject*)
{
    NOT_YET_BUILT();
}

void TNEWTOPFORM_R::Mammo4Click(QObject*)
{
    NOT_YET_BUILT();
}

void TNEWTOPFORM_R::MammoCCClick(QObject*)
{
    NOT_YET_BUILT();
}

void TNEWTOPFORM_R::MammoMLOClick(QObject*)
{
    NOT_YET_BUILT();
}

void TNEWTOPFORM_R::MammoNextClick(QObject*)
{
    NOT_YET_BUILT();
}

void TNEWTOPFORM_R::MammoCC100Click(QObject*)
{
    NOT_YET_BUILT();
}

void TNEWTOPFORM_R::MammoMLO100Click(QObject*)
{
    NOT_YET_BUILT();
}

void TNEWTOPFORM_R::Hangung_SaveClick(QObject*)
{
    NOT_YET_BUILT();
}

void TNEWTOPFORM_R::Hangung_ShowClick(QObject*)
{
    NOT_YET_BUILT();
}

void TNEWTOPFORM_R::Mammo_VAAV_CC_MLOClick(QObject*)
{
    NOT_YET_BUILT();
}

void TNEWTOPFORM_R::MammoPrevClick(QObject*)
{
    NOT_YET_BUILT();
}

void TNEWTOPFORM_R::SpeedButton113Click(QObject*)
{
    NOT_YET_BUILT();
}

void TNEWTOPFORM_R::SpeedButton112Click(QObject*)
{
    NOT_YET_BUILT();
}

void TNEWTOPFORM_R::SpeedButton98Click(QObject*)
{
    NOT_YET_BUILT();
}

void TNEWTOPFORM_R::SpeedButton99Click(QObject*)
{
    NOT_YET_BUILT();
}

void TNEWTOPFORM_R::SpeedButton101Click(QObject*)
{
    NOT_YET_BUILT();
}

void TNEWTOPFORM_R::SpeedButton100Click(QObject*)
{
    NOT_YET_BUILT();
}

void TNEWTOPFORM_R::SpeedButton110Click(QObject*)
{
    NOT_YET_BUILT();
}

void TNEWTOPFORM_R::SpeedButton115Click(QObject*)
{
    NOT_YET_BUILT();
}

void TNEWTOPFORM_R::SpeedButton117Click(QObject*)
{
    NOT_YET_BUILT();
}

void TNEWTOPFORM_R::SpeedButton118Click(QObject*)
{
    NOT_YET_BUILT();
}

void TNEWTOPFORM_R::SpeedButton119Click(QObject*)
{
    NOT_YET_BUILT();
}

void TNEWTOPFORM_R::SpeedButton120Click(QObject*)
{
    NOT_YET_BUILT();
}

void TNEWTOPFORM_R::SpeedButton121Click(QObject*)
{
    NOT_YET_BUILT();
}

void TNEWTOPFORM_R::SpeedButton122Click(QObject*)
{
    NOT_YET_BUILT();
}

void TNEWTOPFORM_R::SpeedButton123Click(QObject*)
{
    NOT_YET_BUILT();
}

void TNEWTOPFORM_R::Mammo_VA_CC_RClick(QObject*)
{
    NOT_YET_BUILT();
}

void TNEWTOPFORM_R::Mammo_VA_CC_LClick(QObject*)
{
    NOT_YET_BUILT();
}

void TNEWTOPFORM_R::Mammo_VA_MLO_RClick(QObject*)
{
    NOT_YET_BUILT();
}

void TNEWTOPFORM_R::Mammo_VA_MLO_LClick(QObject*)
{
    NOT_YET_BUILT();
}

void TNEWTOPFORM_R::SpeedButton124Click(QObject*)
{
    NOT_YET_BUILT();
}

void TNEWTOPFORM_R::SpeedButton125Click(QObject*)
{
    NOT_YET_BUILT();
}

void TNEWTOPFORM_R::SpeedButton126Click(QObject*)
{
    NOT_YET_BUILT();
}

void TNEWTOPFORM_R::SpeedButton127Click(QObject*)
{
    NOT_YET_BUILT();
}

void TNEWTOPFORM_R::SpeedButton128Click(QObject*)
{
    NOT_YET_BUILT();
}

void TNEWTOPFORM_R::SpeedButton129Click(QObject*)
{
    NOT_YET_BUILT();
}

void TNEWTOPFORM_R::SpeedButton130Click(QObject*)
{
    NOT_YET_BUILT();
}

void TNEWTOPFORM_R::SpeedButton131Click(QObject*)
{
    NOT_YET_BUILT();
}

void TNEWTOPFORM_R::SpeedButton133Click(QObject*)
{
    NOT_YET_BUILT();
}

void TNEWTOPFORM_R::SpeedButton132Click(QObject*)
{
    NOT_YET_BUILT();
}

void TNEWTOPFORM_R::SpeedButton134Click(QObject*)
{
    NOT_YET_BUILT();
}

void TNEWTOPFORM_R::SpeedButton135Click(QObject*)
{
    NOT_YET_BUILT();
}

void TNEWTOPFORM_R::MammoMLOCCRClick(QObject*)
{
    NOT_YET_BUILT();
}

void TNEWTOPFORM_R::MammoMLOCCLClick(QObject*)
{
    NOT_YET_BUILT();
}

void TNEWTOPFORM_R::SpeedButton138Click(QObject*)
{
    NOT_YET_BUILT();
}

void TNEWTOPFORM_R::SpeedButton139Click(QObject*)
{
    NOT_YET_BUILT();
}

void TNEWTOPFORM_R::SpeedButton140Click(QObject*)
{
    NOT_YET_BUILT();
}

void TNEWTOPFORM_R::SpeedButton141Click(QObject*)
{
    NOT_YET_BUILT();
}

void TNEWTOPFORM_R::SpeedButton86Click(QObject*)
{
    NOT_YET_BUILT();
}
