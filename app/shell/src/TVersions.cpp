#include "TVersions.h"

#include "NotYetBuilt.h"

TVersions* Versions = nullptr;

TVersions::TVersions(QWidget*) : TForm(nullptr)
{
    NOT_YET_BUILT();
}
