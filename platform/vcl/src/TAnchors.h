#pragma once
// Anchors of a control to its parent's edges, as the class library keeps
// them: a control anchored to the right (or bottom) edge keeps its distance
// to that edge when the parent changes size; anchored to both the left and
// the right edge (or the top and the bottom) it stretches with the parent
// instead. Every control is anchored left and top until told otherwise (a
// side anchored to neither edge keeps its place; the program uses none).
//
// The distances are kept from the parent's size when the anchors are set:
// set them after the control has its parent and its place. The control
// follows each size change of that parent (a parent that has not been shown
// yet reports its changes when it is shown or aligned, AlignChildControls).

#include <QWidget>

#include <cstdint>

enum TAnchorKind : uint8_t
{
    akLeft = 1,
    akTop = 2,
    akRight = 4,
    akBottom = 8
};
using TAnchors = uint8_t;

void SetAnchors(QWidget* control, TAnchors anchors);
TAnchors Anchors(const QWidget* control);
