#pragma once
// What the controller form and the settings readers ask of the external-call
// and web-portal subsystem outside the controller form. Built with it.

#include "TQVString.h"

#include <functional>

// Adds a downloaded folder to the controller form's list of downloaded
// folders (when it lies inside BaseDir) and scans it into the navigator;
// exceptions reach the caller. Beyond MaxDownloads the oldest listed folder
// is deleted, once no image is being opened.
void AddNewDirectory(const TQVString& folder);
// Whether the path lies inside the web folder (BaseDir), links resolved; the
// web folder itself does not.
bool InsideWebFolder(const TQVString& path);
// One pause of that wait; empty: process messages and sleep 100 ms. Tests
// replace it.
inline std::function<void()> AddNewDirectoryPause;

// TWebportal::AddTab on the web portal window (Webportal): a tab titled with
// the caption that shows the address. Throws without the window; its callers
// log that.
void AddWebportalTab(const TQVString& caption, const TQVString& address);
