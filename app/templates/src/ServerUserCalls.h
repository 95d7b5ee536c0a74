#pragma once
// The user's identity on the servers: the name every server is told, and the
// RIS user id under which the "DEFAULT" server keeps the user's settings.
// Built with the server-held user settings.

// TNEWDATAFORM::AddFavouriteToolRow, which going offline feeds the cache to.
#include "FavouriteToolRows.h"
#include "TQVString.h"

#include <cstdint>

// Tells every server of the server table the current user's name: the
// request goes to each server with a control connection; its answer is
// awaited unless the server lacks a connection or is marked for
// reconnection. Runs whatever NoDatabase says; an empty name sends nothing.
void sendUsernameToIODServer(const TQVString& userName);

// TNEWDATAFORM::queryIODInternalRisUserID: while `id` is -1, the id the
// "DEFAULT" server knows for the name. When it knows none and this is not
// the second attempt, the user is added to ViewerRisUser with the next free
// id (the name quoted) and, once that statement has left (at most 5 s),
// asked for once more. An id other than -1 is never changed.
void queryIODInternalRisUserID(int32_t& id, const TQVString& userName, bool secondAttempt = false);

// The user's favourite tools and window presets have been asked for from the
// server in this run (set by the server-held user settings); going offline
// then does not read the cached copies.
extern bool FavouriteToolsAsked;
extern bool CWPresetsAsked;
