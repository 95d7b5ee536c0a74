#pragma once

// The controls the program's message dialogs share (the server message and
// the study-not-found dialog): read-only text boxes in a fixed-pitch font
// and labels over the skinned background.

#include <QColor>
#include <QFont>
#include <QString>

class QLabel;
class QWidget;
class TElMemo;

// "Courier" of height -13.
QFont MessageMemoFont();

// A read-only, word-wrapped text box without scroll bars, in the skin's text
// colour.
TElMemo* MakeMessageMemo(QWidget* parent, const char* name, int x, int y, int w, int h);

// The message's text colour: red says that something failed, so only an
// error is red; any other message (a notice, a success, a warning) is in the
// skin's own text colour, which reads well on its background.
QColor MessageTextColour(bool error);

// A label at (x, y), as wide as its text, over the parent's background.
QLabel* MakeMessageLabel(QWidget* parent, const char* name, int x, int y, const QString& text);
