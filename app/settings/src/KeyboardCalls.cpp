/*
 * Passes calls on to the Keyboard form and answers false or 0 while there is none.
 */
#include "KeyboardCalls.h"

#include "TKeyboard.h"

bool KeyboardFormExists()
{
    return Keyboard != nullptr;
}

int32_t KeyboardHandleShortCut(uint16_t shortCut)
{
    return Keyboard != nullptr && Keyboard->HandleShortCut(shortCut) ? 1 : 0;
}
