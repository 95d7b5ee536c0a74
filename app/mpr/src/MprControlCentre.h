#pragma once
// The MPR control follows the 3D cursor: its centre moves to a tile point of
// a viewer window and the views of the series are updated (built with the
// MPR control and its view updates).

#include <cstdint>

class QVMPRAnno;
class TFORM_MAIN;

void MoveMprControlCentre(QVMPRAnno* control, int32_t x, int32_t y, TFORM_MAIN* viewer, int32_t series);
