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

// The series' control (the first of its MPR list, a new one appended when the
// list has none) back at the centre of an image of width x height, at the
// angle that image's shape gives (135 degrees for a square), and the series'
// scout lines off. The control placed.
QVMPRAnno* PlaceMprControlAtCentre(SerieBilder& record, int32_t width, int32_t height);
