#pragma once
// What the controller form asks of the navigation window (TNavigationForm).
// Built with the navigator.

#include "TQVString.h"

// When the navigation window exists and the first row of its downloads tree
// has a row dataset: stores the progress text in its element (9917,1050).
void StoreDownloadProgress(const TQVString& progress);
// Makes the navigation window's downloads page visible and active.
void ShowNavigatorDownloadsPage();
