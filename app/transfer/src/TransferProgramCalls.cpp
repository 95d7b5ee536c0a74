#include "TransferProgramCalls.h"

TransferProgramCalls TransferCalls;

const TImagingEntries* TransferImagingEntries()
{
    return TransferCalls.ImagingEntries ? TransferCalls.ImagingEntries() : nullptr;
}
