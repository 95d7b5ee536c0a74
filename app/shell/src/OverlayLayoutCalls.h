#pragma once
// What other units ask of the text-overlay layouts.

#include "TQVString.h"

// TNEWDATAFORM::ReadOverlayLayouts of the controller form: clears the
// text-overlay layout table and fills it from every section of the given
// IODOverlay.ini; an empty path means the default file. Nothing (an ERROR
// line) while there is no controller form.
void ReadOverlayLayouts(const TQVString& path);
