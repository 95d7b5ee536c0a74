#pragma once
// What the controller form asks of the keyboard assignments (TKeyboard).

#include <cstdint>

// Whether the keyboard assignment form exists.
bool KeyboardFormExists();
// TKeyboard::HandleShortCut: 1 when a hot key holds the shortcut (key code
// and shift bits) and its action was offered the key, else 0.
int32_t KeyboardHandleShortCut(uint16_t shortCut);
