#pragma once
// What the controller form and the settings readers ask of the external-call
// and web-portal subsystem outside the controller form. Built with it.

#include "TQVString.h"

// Adds a downloaded folder to the controller form's list of downloaded
// folders and scans it into the navigator; exceptions reach the caller.
void AddNewDirectory(const TQVString& folder);

// TWebportal::AddTab on the web portal window: a tab titled with the caption
// that shows the address. May throw.
void AddWebportalTab(const TQVString& caption, const TQVString& address);
