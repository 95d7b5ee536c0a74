#pragma once
// The user's identity on the servers. Built with the server-held user
// settings.

#include "TQVString.h"

// Tells every server of the server table the current user's name.
void sendUsernameToIODServer(const TQVString& userName);

class IQVDataset;

// The user's favourite tools and window presets have been asked for from the
// server in this run (set by the server-held user settings); going offline
// then does not read the cached copies.
extern bool FavouriteToolsAsked;
extern bool CWPresetsAsked;

// TNEWDATAFORM::AddFavouriteToolRow: one favourite tool row (a server row or
// a cached dataset); the caller keeps it.
void AddFavouriteToolRow(IQVDataset* row);
