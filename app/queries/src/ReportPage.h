#pragma once
// The page the report window makes of a report's text, and the zoom it
// shows its pages with.

#include "TQVString.h"

#include <cstdint>

// The report text for the page: &, <, > and " escaped (the text shows as
// typed, markup in it stays text), then the line marks "\.br\", "\.br",
// ".br\" and ".br", in this order, each replaced by "<BR>".
TQVString ReportPageText(const TQVString& text);

// The whole page: a DIV in the font (GlobalFontName) at `fontSize` points
// (DefaultFontSize + TreeBigFontSizeDiff) holding ReportPageText(text).
TQVString ReportPage(const TQVString& text, const TQVString& fontName, int32_t fontSize);

// The report page has no font size of its own, so it is zoomed to match the
// chosen DefaultFontSize (the steps are in the .cpp); unknown sizes show at
// 100 percent.
int32_t ReportZoomPercent(int32_t defaultFontSize);
