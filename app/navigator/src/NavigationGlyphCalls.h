#pragma once
// What the icon importer asks of the navigation window (TNavigationForm).
// Built with the navigator.

#include <QImage>

// The glyph of the navigation window's no-thumbnail button (btnNoThumb); a
// null image while the navigation window does not exist.
QImage NavigationNoThumbGlyph();
