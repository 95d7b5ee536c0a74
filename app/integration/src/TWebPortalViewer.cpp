#include "TWebPortalViewer.h"

#include "NotYetBuilt.h"

TWebPortalViewer::TWebPortalViewer(QWidget* owner) : TForm(owner)
{
    NOT_YET_BUILT();
    hide();
}
