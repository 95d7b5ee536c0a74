#include "TNewSeriesMove.h"

#include "NotYetBuilt.h"

TNewSeriesMove* NewSeriesMove = nullptr;

TNewSeriesMove::TNewSeriesMove(QWidget*) : TForm(nullptr)
{
    NOT_YET_BUILT();
}
