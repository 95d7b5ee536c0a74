#pragma once
// A reconstructed series shows the window its source shows.

#include <cstdint>

class MprLoading;
class TFORM_MAIN;

// The manual window of the source's image 1 (as the viewer holds it; null:
// the first viewport of below's viewer table) onto every image of dst, and
// dst's image 1 at the source's place in the window list; nothing without
// below's store.
void CopyMprWindowSelection(const MprLoading& below, int32_t src, int32_t dst, TFORM_MAIN* viewer);
