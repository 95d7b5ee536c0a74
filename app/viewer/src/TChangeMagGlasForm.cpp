#include "TChangeMagGlasForm.h"

#include "NotYetBuilt.h"

TChangeMagGlasForm* ChangeMagGlasForm = nullptr;

TChangeMagGlasForm::TChangeMagGlasForm(QWidget*) : TForm(nullptr)
{
    NOT_YET_BUILT();
}
