#include "TTopLoad.h"

#include "NotYetBuilt.h"

TTopLoad* TopLoad = nullptr;

TTopLoad::TTopLoad(QWidget* parent) : TForm(parent)
{
    NOT_YET_BUILT();
}
