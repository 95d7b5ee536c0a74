#include "TNewEnhancedMove.h"

#include "NotYetBuilt.h"

TNewEnhancedMove* NewEnhancedMove = nullptr;

TNewEnhancedMove::TNewEnhancedMove(QWidget*) : TForm(nullptr)
{
    NOT_YET_BUILT();
}
