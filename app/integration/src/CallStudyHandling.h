#pragma once
// A study call (QVCallStudyEvent, from the RIS link or the HTTP server) on
// the GUI thread: the view is replaced, the settings brought up to date, the
// user switched when the call names one, the patient's series queried and the
// called study opened, or the user told that nothing was found.

class QVCallStudyEvent;

// The controller form's onCallStudyEvent. Does nothing without a "DEFAULT"
// server with both connection objects, or while a call is handled.
void onCallStudyEvent(QVCallStudyEvent* event);
