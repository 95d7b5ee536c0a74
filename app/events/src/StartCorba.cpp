#include "NotYetBuilt.h"
#include "TNEWDATAFORM.h"

void TNEWDATAFORM::StartCorba()
{
    NOT_YET_BUILT();
}
