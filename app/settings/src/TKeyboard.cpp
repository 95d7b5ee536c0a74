#include "TKeyboard.h"

#include "NotYetBuilt.h"

TKeyboard* Keyboard = nullptr;

TKeyboard::TKeyboard(QWidget*) : TForm(nullptr)
{
    NOT_YET_BUILT();
}
