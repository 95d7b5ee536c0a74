#include "SeriesRowRules.h"

#include "IQVDataset.h"
#include "QVTagAddress.h"
#include "SettingsGlobals.h"

// With [Misc] UseSOPInstanceOnSeriesLevel the server answers one row per
// image for these modalities; such a row is a series of one image.
bool UsesSOPInstanceAsSeries(IQVDataset* row)
{
    if (!UseSOPInstanceOnSeriesLevel || row == nullptr) {
        return false;
    }
    const auto element = row->getElement(QVTagAddress(0x0008, 0x0060, 0));
    if (!element) {
        return false;
    }
    const TQVString modality = element->getString();
    return modality == "CR" || modality == "DX" || modality == "XA" || modality == "MG";
}
