#include "Tmprf.h"

#include "NotYetBuilt.h"

Tmprf* mprf = nullptr;

Tmprf::Tmprf(QWidget* parent) : TForm(parent)
{
    NOT_YET_BUILT();
}
