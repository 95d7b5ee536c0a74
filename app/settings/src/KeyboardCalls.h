#pragma once
// What the controller form asks of the keyboard assignments (TKeyboard).
// Built with the settings dialog.

#include <cstdint>

// Whether the keyboard assignment form exists.
bool KeyboardFormExists();
// TKeyboard::HandleShortCut: 1 when an assignment for the shortcut (key code
// and shift bits) exists and its action ran, else 0.
int32_t KeyboardHandleShortCut(uint16_t shortCut);
