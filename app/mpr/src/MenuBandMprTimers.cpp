// The menu band's two reconstruction update timers run these; the
// reconstruction views build them.

#include "TNEWTOPFORM_R.h"

#include "NotYetBuilt.h"

void TNEWTOPFORM_R::ObliqueUpdateTimer()
{
    NOT_YET_BUILT();
}

void TNEWTOPFORM_R::MprUpdateTimer()
{
    NOT_YET_BUILT();
}
