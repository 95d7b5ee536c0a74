#include "TIOD.h"

#include "NotYetBuilt.h"

TIOD* ZAZ = nullptr;

TIOD::TIOD(QWidget* parent) : TForm(parent)
{
    NOT_YET_BUILT();
}
