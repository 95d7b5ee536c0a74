#pragma once
// The controller form's view of what the user works on, kept by the loaders
// and cleared by the image store's release operations. GUI thread only.

#include <cstdint>

class TElTreeItem;

// The image in focus: keyboard and tool commands work on it, and its plane is
// the one scout lines are drawn for. Series 0 and image 1 at start, -1 each
// after a release; the loaders set (slot, 1) when they make image 1 of a
// series active.
extern int32_t LastActiveSeries;
extern int32_t LastActiveImage;

// The navigation tree item opened into the viewers most recently; null when
// none. Releasing all unprinted series clears it.
extern TElTreeItem* LastOpenedTreeItem;
