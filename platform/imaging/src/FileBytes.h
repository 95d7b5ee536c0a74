#pragma once
// A DICOM file object written out as the bytes of a complete file, and any
// DICOM object (a dataset alone) written out as its bytes.

#include <dcmtk/dcmdata/dcfilefo.h>

#include <cstdint>
#include <vector>

// Writes the file (meta header and dataset) in the given transfer syntax
// into out; false, with out possibly partial, when DCMTK refuses or nothing
// was written.
bool WriteDicomFileBytes(DcmFileFormat& file, E_TransferSyntax syntax, std::vector<uint8_t>& out);

// Writes the object (a file, a dataset, an item) in the given transfer
// syntax into out, which it empties first; DCMTK's answer.
OFCondition WriteDicomBytes(DcmObject& object, E_TransferSyntax syntax, std::vector<uint8_t>& out);
