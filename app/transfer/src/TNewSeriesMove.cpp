#include "TNewSeriesMove.h"

#include "NotYetBuilt.h"

TNewSeriesMove* NewSeriesMove = nullptr;

TNewSeriesMove::TNewSeriesMove(QWidget*) : TForm(nullptr)
{
    NOT_YET_BUILT();
}

void TNewSeriesMove::TreeSelectionChange(QObject*)
{
    NOT_YET_BUILT();
}
