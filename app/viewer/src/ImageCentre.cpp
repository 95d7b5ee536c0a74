// The centre of an image in patient coordinates, from its own position,
// direction cosines, pixel spacings and size.

#include "ImageCentre.h"

#include "TDataMan.h"

void GetImageCentre(const TDataMan* store, int32_t series, int32_t image, float& x, float& y, float& z)
{
    x = 0.0f;
    y = 0.0f;
    z = 0.0f;
    const DataChange* change = store != nullptr ? store->HasDataChange(series, image) : nullptr;
    if (change == nullptr)
        return;
    // The file's columns run along the row direction, one column spacing
    // (the second Pixel Spacing value) apart; the rows run along the column
    // direction, one row spacing (the first value) apart. A turn of the
    // picture changes neither.
    float centre[3];
    for (int32_t a = 0; a < 3; ++a) {
        const double p = change->ImagePosition[a];
        const float alongRow =
            static_cast<float>(change->Columns * static_cast<double>(change->ColumnSpacing) * change->RowCosines[a] + p);
        const float alongColumn =
            static_cast<float>(change->Rows * static_cast<double>(change->RowSpacing) * change->ColumnCosines[a] + p);
        centre[a] = (alongRow + alongColumn) / 2.0f;
    }
    x = centre[0];
    y = centre[1];
    z = centre[2];
}
