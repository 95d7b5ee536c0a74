#pragma once
// The values of one frame of an enhanced (multi-frame) object. Such an object
// keeps what a plain image has at its top level (rescale, window, spacing,
// thickness, position, orientation, echo time) in functional group macros:
// the frame's own item of the Per-frame Functional Groups Sequence, else the
// one item of the Shared Functional Groups Sequence that all frames share.
// Each reader answers from the frame's item first, then from the shared one,
// and leaves its outputs untouched when neither holds the value.

#include "GlobalMemory.h"
#include "ImagingEntries.h"

#include <cstdint>
#include <string>

struct DataChange;

// Whether the object is an enhanced one, with functional groups.
bool HasFrameGroups(const TImagingEntries& entries, HGLOBAL hdo);

// The text of the element inside the macro (a sequence of one item) of the
// frame's groups; false when neither group holds it.
bool FrameGroupValue(const TImagingEntries& entries, HGLOBAL hdo, int32_t frame, uint16_t macroGroup,
                     uint16_t macroElement, uint16_t group, uint16_t element, std::string& text);

// The text of a plain image's element (a slice thickness, an echo time) as an
// enhanced object gives it for the frame: from whichever macro of the frame's
// groups holds it, under the element the macro keeps it as.
bool FrameGroupText(const TImagingEntries& entries, HGLOBAL hdo, int32_t frame, uint16_t group, uint16_t element,
                    std::string& text);

// The frame's rescale from its Pixel Value Transformation; false, the values
// untouched, when the groups give none.
bool FrameGroupRescale(const TImagingEntries& entries, HGLOBAL hdo, int32_t frame, float& slope, float& intercept);

// Where a frame lies, as far as its groups tell it.
struct FrameGeometry
{
    bool HasPosition = false;      // Plane Position
    bool HasOrientation = false;   // Plane Orientation
    bool HasSpacing = false;       // Pixel Measures
    float Position[3] = {};        // the first pixel's centre (mm)
    float RowCosines[3] = {};
    float ColumnCosines[3] = {};
    float RowSpacing = 0.0f;       // between rows (mm)
    float ColumnSpacing = 0.0f;    // between columns (mm)
};

FrameGeometry ReadFrameGeometry(const TImagingEntries& entries, HGLOBAL hdo, int32_t frame);

// The place of a plane along its normal (row direction crossed with column
// direction): the position a Slice Location gives. False when the cosines
// make no plane.
bool PlaneLocation(const float position[3], const float rowCosines[3], const float columnCosines[3],
                   double& location);

// Puts the frame's geometry from its groups into the image's record (spacings,
// position, orientation, the place along the normal), leaving what the groups
// do not give as it was, and notes the frame the record now describes. False
// when the groups give nothing.
bool TakeFrameGeometry(const TImagingEntries& entries, HGLOBAL hdo, int32_t frame, DataChange& change);
