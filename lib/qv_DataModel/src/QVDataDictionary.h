#pragma once
// Loading a data dictionary file (DCMTK's dictionary format) into DCMTK's
// global data dictionary, next to what is already loaded there. The start-up
// loads the program's "dicom.dic" and "private.dic" this way; "private.dic"
// gives the value representations of the system's private tags.

#include "TQVString.h"

// Loads the file under the dictionary's write lock. A missing or unreadable
// file fails the load (false, with an ERROR line); entries read before a
// failure stay loaded.
bool QVLoadDataDictionary(const TQVString& fileName);
