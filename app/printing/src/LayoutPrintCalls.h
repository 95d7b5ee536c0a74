#pragma once
// What the viewport selection asks of the print window. Built with printing.

#include <vector>

class TFORM_MAIN;

// The viewer windows of the print window's pages (each page's "PAPER_BACK",
// its "VP_Back" and the viewer windows in it, in child order): of every page
// while the print window exists, or of the active page only while the window
// is shown and has an active page. Empty otherwise.
std::vector<TFORM_MAIN*> PrintFormPageViewers(bool activePageOnly);
