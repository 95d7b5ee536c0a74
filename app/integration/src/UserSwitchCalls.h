#pragma once
// The viewer user switch. Built with the external calls.

#include <cstdint>

// TNEWDATAFORM::SetCurrentUser: applies the viewer user of that id; with -1
// and no current user, the last user stored in zuvor.ini.
void SetCurrentUser(int32_t userId);
