#pragma once
// The process-wide values of adding files to an import list
// (TNEWDATAFORM::AddImportFile, AddImportFile.cpp).

#include "TQVString.h"

#include <cstdint>

// What AddImportFile answers for a file it could not open (errno tells why):
// a file the user may not read is no file that is not DICOM.
constexpr int32_t ImportFileNotOpened = -4;

// What AddImportFile answers for a DICOM object it reads but cannot place:
// without patient name, patient ID and Study Instance UID it belongs to no
// patient and no study. The user is told what the file lacks, not that it
// is unreadable.
constexpr int32_t ImportFileWithoutIdentity = -5;
// The same for an object that lacks its Series Instance UID as well.
constexpr int32_t ImportFileWithoutIdentityAndSeries = -6;
// A file whose elements break off before its image is described (no size,
// no pixel data reached): a damaged image file, told as such, not an object
// without an image.
constexpr int32_t ImportFileDamaged = -7;

// The running number of the image rows AddImportFile makes (column 9); 1 when
// the program starts, never reset.
extern int32_t ImportRowNumber;

// Report rows carry no patient of their own, so they go to the patient of
// the most recent image row with a name (its caption and birth date). Never
// cleared.
extern TQVString LastImportPatientName;
extern TQVString LastImportBirthDate;
