/*
 * Overwrites the painter's records with value-initialised ones; without a controller form nothing
 * happens.
 */
#include "ScanlineReset.h"

#include "TNEWDATAFORM.h"

void ResetScanlineParams()
{
    if (NEWDATAFORM == nullptr)
        return;
    NEWDATAFORM->PaintScratch.ScanlineParams = ::ScanlineParams{};
    NEWDATAFORM->PaintScratch.RotationState = ::RotationState{};
}
