#pragma once
// Rules about series result rows that the tree building and the image
// queries share.

class IQVDataset;

// Whether a series row stands for one image shown as a series of its own:
// with [Misc] UseSOPInstanceOnSeriesLevel the server answers one row per
// image for CR, DX, XA and MG.
bool UsesSOPInstanceAsSeries(IQVDataset* row);
