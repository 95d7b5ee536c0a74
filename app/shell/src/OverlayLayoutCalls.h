#pragma once
// What other units ask of the text-overlay layouts.

#include "TQVString.h"

// TNEWDATAFORM::ReadOverlayLayouts of the controller form. The file replaces
// the text-overlay layouts wholesale (one layout per section), so a reload
// never mixes old and new; an empty path reads the default IODOverlay.ini.
// Without a controller form it only logs an ERROR line.
void ReadOverlayLayouts(const TQVString& path);
