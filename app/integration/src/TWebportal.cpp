#include "TWebportal.h"

#include "NotYetBuilt.h"

TWebportal* Webportal = nullptr;

TWebportal::TWebportal(QWidget*) : TForm(nullptr)
{
    NOT_YET_BUILT();
}
