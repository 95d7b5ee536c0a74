#include "TChangeCWForm.h"

#include "NotYetBuilt.h"

TChangeCWForm* ChangeCWForm = nullptr;

TChangeCWForm::TChangeCWForm(QWidget*, int32_t) : TForm(nullptr)
{
    NOT_YET_BUILT();
}

void TChangeCWForm::FillStandardPresets()
{
    NOT_YET_BUILT();
}

void TChangeCWForm::LoadLocalPresets()
{
    NOT_YET_BUILT();
}
