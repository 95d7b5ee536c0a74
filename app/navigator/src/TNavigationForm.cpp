#include "TNavigationForm.h"

#include "NotYetBuilt.h"

TNavigationForm* NavigationForm = nullptr;

TNavigationForm::TNavigationForm(QWidget*) : TForm(nullptr)
{
    NOT_YET_BUILT();
}

void TNavigationForm::FillToolTrees(QWidget*, bool)
{
    NOT_YET_BUILT();
}

void TNavigationForm::AddDirectoryTab(const TQVString&, const TQVString&, int32_t)
{
    NOT_YET_BUILT();
}

void TNavigationForm::ExecuteTool(int32_t)
{
    NOT_YET_BUILT();
}

void TNavigationForm::AttachSidePanelTree(TNEWPANELFORM*)
{
    NOT_YET_BUILT();
}
