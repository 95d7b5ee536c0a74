#pragma once
// A study call (QVCallStudyEvent, from the RIS link or the HTTP server) on
// the GUI thread: the view is replaced, the settings brought up to date, the
// user switched when the call names one, the patient's series queried and the
// called study opened, or the user told that nothing was found.

#include "CallPatientKeys.h"
#include "TQVString.h"

class QVCallStudyEvent;
class TElTree;

// The controller form's onCallStudyEvent. Does nothing without a "DEFAULT"
// server with both connection objects, or while a call is handled.
void onCallStudyEvent(QVCallStudyEvent* event);

// Shared with the portal calls (and TrimCallValue of CallPatientKeys.h):
// Rows, but not the called study: the rule of MessageStudyNotFound (1 the
// not-found dialog with the message and details, 3 navigator tool 1390).
// True when the called study is to be opened all the same.
bool TellCalledStudyNotFound(const TQVString& message, const TQVString& details);
// Nothing opened: the first patient and its first study, fully, are shown.
void ExpandFirstPatient(TElTree* tree);
