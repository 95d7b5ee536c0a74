#pragma once
// The series queries: they fill the navigator's patient tree with series rows
// from the image servers, by study number, patient number, the patient data
// of an outside call, a prepared request, and the patient keys of the
// patients already in the tree on the current and the further data servers.
// All run the query frame (IODQueryFrame.h) on the GUI thread and send the
// full series key set.

#include "IODQueryFrame.h"
#include "TQVString.h"

#include <cstdint>

class IQVDataset;
struct QVIODServer;

// The patient keys a "same patient" search compares, in the order they are
// written: RAZUzoruv.ini [Query] FindSame..., or a further server's own.
struct FindSameFlags
{
    bool familyName = false;
    bool givenName = false;
    bool middleName = false;
    bool namePrefix = false;
    bool nameSuffix = false;
    bool birthDate = false;
    bool sex = false;
    bool referringPhysician = false;
    bool patientId = false;

    // The [Query] settings.
    static FindSameFlags FromSettings();
    // The server's flags as its section gave them; no referring physician.
    static FindSameFlags FromServer(const QVIODServer& server);
};

// Every key of a series request, empty (return keys), as the [Misc] and
// [Legacy] settings choose them; without the SOP class key for requests to
// further servers.
void AddFullSeriesKeys(IQVDataset& request, bool withSopClass = true);

// The study's patient from the rows' (9913,1031), then every series of that
// patient (queryIODSeriesfromDcmPatientID, with 0 when no row named one);
// nothing follows when the answer was lost. The end of the query that ended
// the walk (TimedOut when the server did not answer either of them).
IODQueryEnd queryIODSeries(const TQVString& studyNumber);
// Every series of the patient number into the tree.
IODQueryEnd queryIODSeriesfromDcmPatientID(int32_t patientNumber);
// The archive's patient number of an image's row: the leading integer of its
// (9913,1031); false when the row has no such element.
bool ArchivePatientNumber(IQVDataset* row, int32_t& patientNumber);
// Every series of the patient of an outside call; each value is sent only
// when its [Corba] setting allows it; nothing without an ID, a name part or
// a birth date. TimedOut tells a server that did not answer from one that
// found nothing.
IODQueryEnd queryIODSeriesfromCorba(const TQVString& patientId, const TQVString& familyName, const TQVString& givenName,
                             const TQVString& birthDate, const TQVString& sex);
// The caller's request on the server its (9917,1052) names (none: the
// current data server); the rows carry that name. The request loses
// (9917,1052) and stays the caller's.
void queryIODSeriesWithDataset(IQVDataset* request);
// For each patient of the tree, the series the current data server finds
// for the same patient by the [Query] keys.
void queryIODSeries0Like();
// The same on each further data server (RAZUzoruv.ini IODDataServer1, 2, ...
// up to the first incomplete section) with its own keys; registers the
// servers it meets.
void queryIODOtherServers();
