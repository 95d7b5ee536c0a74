#pragma once
// The order of a series image list (SeriesLoader::SelectedList, rows of the
// image query) and the small text helper beside it.

#include "RowDatasetCopy.h"
#include "SeriesImageRow.h"
#include "TQVString.h"

#include <cstdint>
#include <memory>

class IQVDataset;

// Negative when a comes first. Orders by series number, then (with
// byPosition: the orientation sort on and the list's images in one plane) by
// the slice position along the plane's axis (axial and undetermined planes
// from high to low, coronal and sagittal from low to high), then by
// instance number; numbers compare as texts left-padded with "0" to ten
// characters, without regard to ASCII case. A position that is not a number
// sorts after every number, so the order stays a strict weak ordering.
int CompareSeriesImages(const SeriesImageRow& a, const SeriesImageRow& b, bool byPosition);

// The rows stably sorted by CompareSeriesImages.
void SortSeriesImages(SeriesImageRows& rows, bool byPosition);

// Left-pads `text` with zeros to `width` characters. `pad` is not used:
// every caller passes "0" anyway.
TQVString PadWithZeros(const TQVString& text, const TQVString& pad, int32_t width);
