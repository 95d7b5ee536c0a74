#include "THangings.h"

#include "NotYetBuilt.h"

THangings* Hangings = nullptr;

THangings::THangings(QWidget*) : TForm(nullptr)
{
    NOT_YET_BUILT();
}
