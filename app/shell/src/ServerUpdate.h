#pragma once
// The update check over the "DEFAULT" server: what its last comparison of the
// server's releases with the installed one found (GUI thread only).

#include "TQVString.h"

// "DD.MM.YYYY hh:mm:ss" of the installed manifest, set at every comparison;
// " " without one, "01.01.1900 12:00:00" when reading it failed.
extern TQVString LocalVersionStamp;
// A release the server lists is newer than the installed one.
extern bool UpdateAvailable;
