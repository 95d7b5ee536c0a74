#pragma once
// A DICOM file object written out as the bytes of a complete file.

#include <dcmtk/dcmdata/dcfilefo.h>

#include <cstdint>
#include <vector>

// Writes the file (meta header and dataset) in the given transfer syntax
// into out; false, with out possibly partial, when DCMTK refuses or nothing
// was written.
bool WriteDicomFileBytes(DcmFileFormat& file, E_TransferSyntax syntax, std::vector<uint8_t>& out);
