#pragma once
// The viewer user switch. Built with the external calls.

#include <cstdint>

// TNEWDATAFORM::SetCurrentUser: applies the viewer user of that id; with -1
// and no current user, the last user stored in zuvor.ini. The caller has set
// CurrentRisUserID and CurrentUserName.
void SetCurrentUser(int32_t userId);

// While the client settings have not been read in this run: fetches the
// server-held settings files (TNEWDATAFORM::FetchServerSettings).
void FetchClientSettingsOnce();
