#pragma once
// DCMTK's presentation-state objects as the program's plain values
// (PresentationStateObjects.h). The program loads this reader as a module of
// its own (libdevodir_prstate.so, beside it) when it applies its first
// state; tests link it directly.

#include "PresentationStateObjects.h"

class DcmItem;
class DVPSGraphicObject;
class DVPSTextObject;

PrGraphicObject PrGraphicObjectOf(DVPSGraphicObject& object);
PrTextObject PrTextObjectOf(DVPSTextObject& object);

// Reads one item of a state's graphic annotation sequence into `annotation`;
// false when the item cannot be read or does not apply to the frame
// (1-based) of the image.
bool ReadGraphicAnnotation(DcmItem& item, const char* sopInstanceUid, unsigned long frame,
                           PrGraphicAnnotation& annotation);

// The module's entry, ReadGraphicAnnotation under a name the loader finds.
extern "C" __attribute__((visibility("default"))) bool
DevodirReadGraphicAnnotation(DcmItem* item, const char* sopInstanceUid, unsigned long frame,
                             PrGraphicAnnotation* annotation);
