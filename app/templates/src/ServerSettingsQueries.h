#pragma once
// The installation-wide settings the "DEFAULT" server keeps in its database:
// the remote DICOM nodes of the send windows and the DICOM film printers.
// Both run in the query frame (IODQueryFrame.h), GUI thread only.

#include "IODQueryFrame.h"

// Set at the closing marker of a complete answer and never cleared: the user
// switch and the outside calls fetch a list only while its flag is clear, so
// a list is asked again until one answer has come whole.
extern bool RemoteNodesLoaded;
extern bool DicomPrintersLoaded;

// The remote nodes, each row to TNEWDATAFORM::AddRemoteDicomNode; the status
// and type conditions are RemoteAETStatusStint and RemoteAETTypeStint.
IODQueryEnd queryIODRemoteDicom();
// The DICOM printers, each row kept by AddDicomPrinterRow.
IODQueryEnd queryIODDcmPrinter();

// A request key with its text; an empty text is a return key.
void PutSettingsKey(IQVDataset& request, uint16_t group, uint16_t element, const TQVString& value = TQVString());
// The set-up every settings query of the "DEFAULT" server shares: its name
// for the log lines, the status log caption ("": none), the level of an
// invalid marker, and dumps only with dataset logging.
IODQuerySetup ServerSettingsSetup(const char* name, const char* caption, int32_t invalidMarkerLevel);
