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
// start need not wait for them; it returns at once. The files go in under
// one hold of the dictionary's write lock, so a look-up (DCMTK takes the read
// lock for each) sees none of them or all. Until the load is taken with
// QVLoadDataDictionaries a look-up may still come before it, as one before
// a load in place does. Once per process; a second call while a load is
// begun and not taken changes nothing.
void QVLoadDataDictionariesAhead(const std::vector<TQVString>& fileNames);

// Loads the files as QVLoadDataDictionary does, one result per file, with
// the same ERROR line for each that fails (written here, in the files'
// order). When the files are those of a load begun ahead, that load is
// waited for and taken instead of reading them again.
std::vector<bool> QVLoadDataDictionaries(const std::vector<TQVString>& fileNames);
