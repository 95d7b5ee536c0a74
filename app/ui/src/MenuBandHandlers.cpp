// The command handlers of the menu band that the tool ids run. Built with
// the menu band's commands.

#include "TNEWTOPFORM_R.h"

#include "NotYetBuilt.h"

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

void TNEWTOPFORM_R::MammoMLOCCRClick(QObject*)
{
    NOT_YET_BUILT();
}

void TNEWTOPFORM_R::MammoMLOCCLClick(QObject*)
{
    NOT_YET_BUILT();
}
