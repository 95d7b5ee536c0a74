#pragma once
// The MPR control follows the 3D cursor: its centre moves to a tile point of
// a viewer window and the views of the series are updated. And the one way
// a series' MPR list is emptied.

#include <cstdint>

class QVMPRAnno;
class TFORM_MAIN;
struct SerieBilder;

// The control's input position becomes (x, y), its image positions are
// taken for the viewer's series and shown image, then the views follow
// (SyncToMprPoint of the first monitor's band with both flags).
void MoveMprControlCentre(QVMPRAnno* control, int32_t x, int32_t y, TFORM_MAIN* viewer, int32_t series);

// Frees every annotation of the series' MPR list; the viewers' current
// annotation is not left pointing at one of them.
void DropSeriesAnnotations(SerieBilder& record);
