#pragma once
// Shortcut values and their German key texts, as the class library writes,
// shows and reads them. A value is the Windows virtual-key code in bits 0 to
// 7 with 0x2000 for Shift, 0x4000 for Ctrl and 0x8000 for Alt; 0 is no key.
//
// A text is a run of the prefixes "Umsch+", "Strg+" (or "^") and "Alt+", in
// any order and number and of any case, followed by one key name, compared
// without regard to case with the names of the codes 0x08 to 0xFF in
// ascending order (the first that is equal wins, so the keypad digits read
// back as the main-row digits). Keys without a fixed name carry names of our
// own in the style of the keyboard driver's ("+ (ZEHNERTASTATUR)", the
// German OEM keys by their key caps, the Windows keys); none of them begins
// with a prefix.

#include "TQVString.h"

#include <cstdint>

constexpr uint16_t ShortCutShiftBit = 0x2000;
constexpr uint16_t ShortCutCtrlBit = 0x4000;
constexpr uint16_t ShortCutAltBit = 0x8000;

// The name of a virtual-key code, empty for a key without one.
TQVString KeyNameOf(uint16_t virtualKey);
// "Umsch+", "Strg+" and "Alt+" for the bits set, in that order, then the key's
// name; empty for 0 and for a key without a name.
TQVString ShortCutToText(uint16_t shortCut);
// The value of a text; 0 when nothing follows the prefixes or no key has the
// name ("None", "", "Strg+").
uint16_t TextToShortCut(const TQVString& text);
