#pragma once
// Services of the viewer windows that the tile painter and the scroll bar
// call (SyncScrolling.cpp).

#include <cstdint>

// TNEWDATAFORM::SyncScrollOtherViewports of the controller form (nothing
// without one); onlySync not 0: only windows of synchronised series follow.
void SyncScrollOtherViewports(int32_t series, int32_t image, int32_t onlySync, double sliceValue);
