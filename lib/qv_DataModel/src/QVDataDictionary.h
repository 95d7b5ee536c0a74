#pragma once
// Loading a data dictionary file (DCMTK's dictionary format) into DCMTK's
// global data dictionary, next to what is already loaded there. The start-up
// loads the program's "dicom.dic" and "private.dic" this way; "private.dic"
// gives the value representations of the system's private tags.

#include "TQVString.h"

#include <vector>

// Loads the file under the dictionary's write lock. A missing or unreadable
// file fails the load (false, with an ERROR line); entries read before a
// failure stay loaded.
bool QVLoadDataDictionary(const TQVString& fileName);

// Begins loading the files, in their order, on a worker thread, so that the
// start need not wait for them. The worker holds the dictionary's write lock
// from before this returns until the last file is read: whoever reads the
// dictionary meanwhile (DCMTK takes its read lock on every look-up) waits
// for all of them and never sees part of them. Once per process; a second
// call while a load is begun or not yet taken changes nothing.
void QVLoadDataDictionariesAhead(const std::vector<TQVString>& fileNames);

// Loads the files as QVLoadDataDictionary does, one result per file, with
// the same ERROR line for each that fails (written here, in the files'
// order). When the files are those of a load begun ahead, that load is
// waited for and taken instead of reading them again.
std::vector<bool> QVLoadDataDictionaries(const std::vector<TQVString>& fileNames);
