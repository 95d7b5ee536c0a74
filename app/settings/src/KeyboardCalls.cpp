#include "KeyboardCalls.h"

#include "NotYetBuilt.h"

bool KeyboardFormExists()
{
    NOT_YET_BUILT();
    return false;
}

int32_t KeyboardHandleShortCut(uint16_t)
{
    NOT_YET_BUILT();
    return 0;
}
