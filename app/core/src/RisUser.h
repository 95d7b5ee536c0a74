#pragma once
// The user of the RIS the viewer works for.

#include "TQVString.h"

#include <cstdint>

// The current RIS user id; -1 until a user is known. GUI thread only.
extern int32_t CurrentRisUserID;

// The current user's name; empty until the user switch sets it. GUI thread
// only.
extern TQVString CurrentUserName;

// The navigation window's caption: the data server, and the user after a
// dash once one is known (a dash with nothing after it reads as a cut text).
TQVString ServerUserCaption(const TQVString& server, const TQVString& user);
