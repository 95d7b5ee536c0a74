#pragma once
// The window a window drag has just given its target image, handed from the
// drag move to the repaint it causes, so that the paint renders the target
// with the drag's own values.

#include <cstdint>

struct DraggedWindow {
    int32_t Series = -1; // the target's series slot; -1: none
    int32_t Image = 0;   // the target's image index; 0: none
    double Centre = 0.0;
    double Width = 0.0;

    bool Targets(int32_t series, int32_t image) const { return series == Series && image == Image; }
};
