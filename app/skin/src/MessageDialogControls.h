#pragma once

// The controls the program's message dialogs share (the server message and
// the study-not-found dialog): red read-only text boxes in a fixed-pitch font
// and labels over the skinned background.

#include <QFont>
#include <QString>

class QLabel;
class QWidget;
class TElMemo;

// "Courier" of height -13.
QFont MessageMemoFont();

// A read-only, word-wrapped text box without scroll bars, red on the skin.
TElMemo* MakeMessageMemo(QWidget* parent, const char* name, int x, int y, int w, int h);

// A label at (x, y), as wide as its text, over the parent's background.
QLabel* MakeMessageLabel(QWidget* parent, const char* name, int x, int y, const QString& text);
