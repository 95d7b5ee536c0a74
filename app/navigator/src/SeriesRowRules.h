#pragma once
// Rules about series result rows that the tree building and the image
// queries share.

class IQVDataset;

// Whether this "series" row is really a single image: with [Misc]
// UseSOPInstanceOnSeriesLevel the server lists CR, DX, XA and MG image by
// image, so each image appears as a series.
bool UsesSOPInstanceAsSeries(IQVDataset* row);
