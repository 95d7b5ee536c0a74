/*
 * Both start values point at the first image of slot 0.
 */
#include "ImageStoreState.h"

int32_t LastActiveSeries = 0;
int32_t LastActiveImage = 1;
TElTreeItem* LastOpenedTreeItem = nullptr;
