#pragma once
// Computes one image of a reconstructed series from its source series and
// enters its object as the image's HDO in the image store: the engine's
// (mprf) work on the engine's store.

#include <cstdint>

void ReconstructImage(int32_t series, int32_t image);
