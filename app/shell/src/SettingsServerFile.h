#pragma once
// The server settings file RAZUzoruv.ini: the settings a site keeps on its
// "DEFAULT" server and every workstation takes from there.

#include "TQVString.h"

#include <cstdint>
#include <functional>

// The calls the reader makes into the web portal window and the user switch;
// each starts as the real operation.
struct ClientSettingsCalls
{
    ClientSettingsCalls();

    // Adds a page to the web portal window; may throw.
    std::function<void(const TQVString& caption, const TQVString& address)> AddBrowserPage;
    // Applies the viewer user of that id (-1: the stored last user).
    std::function<void(int32_t userId)> SetCurrentUser;
};

// Reads RAZUzoruv.ini of the configuration folder into the process-wide
// settings (SettingsGlobals.h); every read replaces the values of the one
// before. The web portal pages are added once per process. A missing file
// gives every default.
void ReadClientSettingsFile(const ClientSettingsCalls& calls);
