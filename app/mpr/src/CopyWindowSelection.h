#pragma once
// A reconstructed series shows the window its source shows.

#include <cstdint>

class TFORM_MAIN;

// The manual window of the source's image 1 (as the viewer holds it; null:
// the first viewport) onto every image of dst, and dst's image 1 at the
// source's place in the window list.
void CopyMprWindowSelection(int32_t src, int32_t dst, TFORM_MAIN* viewer);
