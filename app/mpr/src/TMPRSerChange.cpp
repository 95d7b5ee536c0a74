#include "TMPRSerChange.h"

#include "NotYetBuilt.h"

TMPRSerChange* MPRSerChange = nullptr;

TMPRSerChange::TMPRSerChange(QWidget* parent) : TForm(parent)
{
    NOT_YET_BUILT();
}
