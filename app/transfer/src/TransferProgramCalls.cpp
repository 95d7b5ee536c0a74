#include "TransferProgramCalls.h"

TransferProgramCalls TransferCalls;

TFORM_MAIN* TransferActiveViewport()
{
    return TransferCalls.ActiveViewport ? TransferCalls.ActiveViewport() : nullptr;
}

const TImagingEntries* TransferImagingEntries()
{
    return TransferCalls.ImagingEntries ? TransferCalls.ImagingEntries() : nullptr;
}
