#pragma once
// The sort callback of a series image list and the small text helper beside
// it. The list's rows are those of the image query (TNEWDATAFORM::
// lvSelectedList): sub-item 2 the series number, 3 the instance number, 4 the
// file reference, 10 the SOP instance UID, 12 the scout flag, Data the row
// dataset (an IQVDataset).

#include "RowDatasetCopy.h"
#include "TQVString.h"

#include <cstdint>
#include <memory>

class IQVDataset;
class TListItem;

// Negative when a comes first. Orders by series number, then (with
// OrientationSortEnabled on and the mixed-plane flag clear) by the slice
// position along the plane's axis (descending for axial and undetermined
// planes, ascending for coronal and sagittal ones), then by instance number;
// numbers compare as texts left-padded with "0" to ten characters, without
// regard to ASCII case. A position that is not a number sorts after every
// number, so the order stays a strict weak ordering.
int CompareSeriesImages(TListItem* a, TListItem* b, intptr_t param);

// The text with "0" put in front until it is `width` characters long; the pad
// text is ignored (every caller passes "0").
TQVString PadWithZeros(const TQVString& text, const TQVString& pad, int32_t width);
