#include "TChangeCWForm.h"

#include "NotYetBuilt.h"
#include "TElTree.h"

#include <QStringList>

TChangeCWForm* ChangeCWForm = nullptr;

TChangeCWForm::TChangeCWForm(QWidget*, int32_t) : TForm(nullptr)
{
    ElTree2 = new TElTree(this);
    ElTree2->setHeaderLabels(QStringList{"Typ", "WW", "WL"});
    // The rest of the form comes with the settings dialog.
    NOT_YET_BUILT();
}

void TChangeCWForm::FillStandardPresets()
{
    NOT_YET_BUILT();
}

void TChangeCWForm::ArrangeForSidePanel()
{
    NOT_YET_BUILT();
}

void TChangeCWForm::LoadLocalPresets()
{
    NOT_YET_BUILT();
}

void TChangeCWForm::ApplyStandardPreset(int32_t)
{
    NOT_YET_BUILT();
}

void TChangeCWForm::ApplyOriginalWindow(int32_t)
{
    NOT_YET_BUILT();
}
