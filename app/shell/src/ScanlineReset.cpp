#include "ScanlineReset.h"

#include "TNEWDATAFORM.h"

void ResetScanlineParams()
{
    if (NEWDATAFORM == nullptr)
        return;
    NEWDATAFORM->ScanlineParams = ::ScanlineParams{};
    NEWDATAFORM->RotationState = ::RotationState{};
}
