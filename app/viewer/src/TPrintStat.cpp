#include "TPrintStat.h"

#include "NotYetBuilt.h"

TPrintStat* PrintStat = nullptr;

TPrintStat::TPrintStat(QWidget*) : TForm(nullptr)
{
    NOT_YET_BUILT();
}
