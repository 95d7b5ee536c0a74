#pragma once
// The font the skin gives a tree and its header: the program's font family
// at the text size, larger or smaller by the tree's settings. A form that
// lays out a tree before the skin themes it measures with it.

#include <QFont>

QFont SkinTreeFont(const QFont& base, bool smallFont);
