#pragma once
// What the image store asks of the image printer. Built with printing.

#include <cstdint>

// Whether the image printer exists, is visible and a viewer window on one of
// its pages (tab sheets, "PAPER_BACK", "VP_Back", viewer windows from last to
// first) shows the slot or has the slot as its companion slot.
bool PrintPagesKeepSeries(int32_t slot);
