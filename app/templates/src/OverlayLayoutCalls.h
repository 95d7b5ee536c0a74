#pragma once
// What other units ask of the text-overlay layouts. Built with the
// server-held settings and display templates.

#include "TQVString.h"

// TNEWDATAFORM::ReadOverlayLayouts: clears the text-overlay layout table and
// fills it from every section of the given IODOverlay.ini; an empty path
// means the default file.
void ReadOverlayLayouts(const TQVString& path);
