#pragma once
// The user's identity on the servers. Built with the server-held user
// settings.

#include "TQVString.h"

// Tells every server of the server table the current user's name.
void sendUsernameToIODServer(const TQVString& userName);
