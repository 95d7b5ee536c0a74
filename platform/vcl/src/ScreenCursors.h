#pragma once
// The class library's screen cursors: one table from cursor numbers to Qt
// cursors. The built-in numbers are the library's own (crDefault, crNone,
// crCross, crHandPoint, ...); a program installs its own pictures under
// positive numbers (SetScreenCursor) and shows them by number like the
// built-in ones.
//
// The screen-wide cursor (Screen->Cursor) is one application override cursor
// of our own: hiding the pointer sets it once, showing it removes it once;
// a second hide adds nothing and an override somebody else set (the busy
// cursor of the start-up) is never removed here.

#include <QCursor>

#include <cstdint>

constexpr int32_t crDefault = 0;
constexpr int32_t crNone = -1;
constexpr int32_t crArrow = -2;
constexpr int32_t crCross = -3;
constexpr int32_t crHandPoint = -21;

// Installs (or replaces) the cursor of a number.
void SetScreenCursor(int32_t number, const QCursor& cursor);
// The cursor of a number: an installed one, else the built-in one; the
// arrow for a number nobody installed.
QCursor ScreenCursor(int32_t number);
// Whether a number has a cursor (built-in or installed).
bool HasScreenCursor(int32_t number);

// The screen-wide cursor: crNone hides the pointer everywhere, every other
// number shows the controls' own cursors again.
void SetScreenWideCursor(int32_t number);
// Whether the pointer is hidden by SetScreenWideCursor(crNone).
bool ScreenPointerHidden();
